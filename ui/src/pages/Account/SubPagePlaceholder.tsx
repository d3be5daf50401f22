import Box from '@mui/material/Box';
import Button from '@mui/material/Button';
import { useTranslation } from 'react-i18next';
import { AccountPage } from '../../utils/accountConstants';

/** Body of a sub-page whose form is not built yet; leads back to LOGIN. */
export function SubPagePlaceholder({ name, setPage }: { name: string; setPage: (page: AccountPage) => void }) {
  const { t } = useTranslation();
  return (
    <Box data-placeholder={name} sx={{ display: 'flex', justifyContent: 'center', pt: 4 }}>
      <Button id="account-placeholder-back" type="button" variant="outlined" onClick={() => setPage(AccountPage.LOGIN)}>
        {t('Login')}
      </Button>
    </Box>
  );
}
