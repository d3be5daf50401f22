import Box, { type BoxProps } from '@mui/material/Box';
import Button, { type ButtonProps } from '@mui/material/Button';
import CircularProgress from '@mui/material/CircularProgress';
import TextField, { type TextFieldProps } from '@mui/material/TextField';
import type { FormEvent, ReactNode } from 'react';
import type { UseFormRegisterReturn } from 'react-hook-form';
import { fieldProps } from './fieldProps';

/**
 * A form laid out as one column. Enter in a field submits it (the browser's
 * own form submission); the browser's validation is off, the schema decides.
 */
export function FormFrame({
  id,
  onSubmit,
  children,
  sx,
}: {
  id: string;
  onSubmit: (event: FormEvent<HTMLFormElement>) => void;
  children: ReactNode;
  sx?: BoxProps['sx'];
}) {
  return (
    <Box
      component="form"
      id={id}
      noValidate
      autoComplete="off"
      onSubmit={onSubmit}
      sx={{ display: 'flex', flexDirection: 'column', gap: 1.5, ...sx }}
    >
      {children}
    </Box>
  );
}

export type FormFieldProps = Omit<TextFieldProps, 'error' | 'name' | 'inputRef' | 'onChange' | 'onBlur'> & {
  registration: UseFormRegisterReturn;
  /** The rule for this field is broken: the field is outlined in red, nothing more. */
  invalid: boolean;
};

/** A small text field bound to react-hook-form. */
export function FormField({ registration, invalid, ...rest }: FormFieldProps) {
  return (
    <TextField size="small" fullWidth autoComplete="off" error={invalid} {...rest} {...fieldProps(registration)} />
  );
}

/** The submit button: disabled and showing progress while the form's task runs. */
export function SubmitButton({ busy, children, ...rest }: ButtonProps & { busy: boolean }) {
  return (
    <Button
      type="submit"
      variant="contained"
      fullWidth
      disabled={busy}
      aria-busy={busy}
      startIcon={busy ? <CircularProgress size={16} color="inherit" /> : undefined}
      {...rest}
    >
      {children}
    </Button>
  );
}
