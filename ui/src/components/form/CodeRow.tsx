import Box from '@mui/material/Box';
import { useTranslation } from 'react-i18next';
import type { UseFormRegisterReturn } from 'react-hook-form';
import { CodeButton, type CodeButtonProps } from '../CodeButton';
import { FormField } from './FormKit';

/** The verification-code field with its send button beside it, as every code form lays them out. */
export function CodeRow({
  fieldId,
  registration,
  invalid,
  error,
  button,
}: {
  fieldId: string;
  registration: UseFormRegisterReturn;
  invalid: boolean;
  /** String-table key of what is wrong with the code. */
  error?: string;
  button: Omit<CodeButtonProps, 'sx'>;
}) {
  const { t } = useTranslation();
  return (
    <Box sx={{ display: 'flex', justifyContent: 'space-between', alignItems: 'flex-start' }}>
      <FormField
        id={fieldId}
        label={t('Code')}
        fullWidth={false}
        invalid={invalid}
        error={error}
        sx={{ width: '60%' }}
        registration={registration}
      />
      <CodeButton {...button} sx={{ width: '35%' }} />
    </Box>
  );
}
