import Box, { type BoxProps } from '@mui/material/Box';
import Button, { type ButtonProps } from '@mui/material/Button';
import CircularProgress from '@mui/material/CircularProgress';
import TextField, { type TextFieldProps } from '@mui/material/TextField';
import type { FormEvent, ReactNode } from 'react';
import type { UseFormRegisterReturn } from 'react-hook-form';
import { useTranslation } from 'react-i18next';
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
  /** The rule for this field is broken: the field is outlined in red. */
  invalid: boolean;
  /** String-table key of what is wrong, shown under the field and announced while `invalid`. */
  error?: string;
};

/**
 * A small text field bound to react-hook-form. A broken rule is said in text
 * under the field, not by colour alone: the text is the field's description
 * and an alert, so a screen reader reads it out when it appears.
 */
export function FormField({ registration, invalid, error, id, ...rest }: FormFieldProps) {
  const { t } = useTranslation();
  const shown = invalid && error ? t(error) : '';
  return (
    <TextField
      size="small"
      fullWidth
      autoComplete="off"
      id={id}
      error={invalid}
      helperText={shown || undefined}
      {...rest}
      slotProps={{
        ...rest.slotProps,
        formHelperText: { role: 'alert' },
      }}
      {...fieldProps(registration)}
    />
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
