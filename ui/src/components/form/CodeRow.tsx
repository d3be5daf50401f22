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
  button,
}: {
  fieldId: string;
  registration: UseFormRegisterReturn;
  invalid: boolean;
  button: Omit<CodeButtonProps, 'sx'>;
}) {
  const { t } = useTranslation();
  return (
    <Box sx={{ display: 'flex', justifyContent: 'space-between', alignItems: 'center' }}>
      <FormField
        id={fieldId}
        label={t('Code')}
        fullWidth={false}
        invalid={invalid}
        sx={{ width: '60%' }}
        registration={registration}
      />
      <CodeButton {...button} sx={{ width: '35%' }} />
    </Box>
  );
}
