import Box from '@mui/material/Box';
import Divider from '@mui/material/Divider';
import IconButton from '@mui/material/IconButton';
import { useTranslation } from 'react-i18next';
import { WechatMark } from '../../components/WechatMark';
import { AccountPage } from './accountConstants';

/** The bottom of both LOGIN forms: a divider carrying "or", then the WeChat button. */
export function LoginFooter({ setPage }: { setPage: (page: AccountPage) => void }) {
  const { t } = useTranslation();
  return (
    <>
      <Divider sx={{ mt: 2, mb: 1, color: 'text.secondary', fontSize: 13 }}>or</Divider>
      <Box sx={{ display: 'flex', justifyContent: 'center' }}>
        <IconButton
          id="wechat-login"
          type="button"
          aria-label={t('Wechat Login')}
          onClick={() => setPage(AccountPage.WECHAT_LOGIN)}
        >
          <WechatMark size={34} />
        </IconButton>
      </Box>
    </>
  );
}
