import Backdrop from '@mui/material/Backdrop';
import Box from '@mui/material/Box';
import Button from '@mui/material/Button';
import CircularProgress from '@mui/material/CircularProgress';
import Dialog from '@mui/material/Dialog';
import DialogActions from '@mui/material/DialogActions';
import DialogContent from '@mui/material/DialogContent';
import DialogTitle from '@mui/material/DialogTitle';
import Typography from '@mui/material/Typography';
import { useEffect, useRef, useState, type SyntheticEvent } from 'react';
import { useTranslation } from 'react-i18next';
import { BrandLogo } from '../../components/BrandLogo';
import { dialog, hostConfig, logError, shell } from '../../host';
import { siteService } from '../../services';
import { FRONTEND_VERSION } from '../../utils/constants';
import { loadNotices, type Notices } from './notices';
import {
  channelQrPicture,
  isOtherVersion,
  manifestVersion,
  UPDATE_DATE,
  UPDATE_PROMPT,
  vendorHome,
} from './updateCheck';

const SCOPE = 'About';

// The pictures cannot be dragged out, and pressing or right-clicking them does nothing.
const still = {
  draggable: false,
  onMouseDown: (event: SyntheticEvent) => event.preventDefault(),
  onContextMenu: (event: SyntheticEvent) => event.preventDefault(),
};

/** The third-party notices, loaded when the dialog opens. */
function NoticesDialog({ onClose }: { onClose: () => void }) {
  const { t } = useTranslation();
  const [notices, setNotices] = useState<Notices | null>(null);
  const [failed, setFailed] = useState(false);
  useEffect(() => {
    let live = true;
    loadNotices()
      .then((n) => live && setNotices(n))
      .catch((err: unknown) => {
        logError(SCOPE, 'loading the third-party notices failed', err);
        if (live) setFailed(true);
      });
    return () => {
      live = false;
    };
  }, []);
  return (
    <Dialog open fullScreen onClose={onClose} aria-labelledby="notices-title">
      <DialogTitle id="notices-title" sx={{ py: 1, fontSize: 15 }}>
        {t('Third-party notices')}
      </DialogTitle>
      <DialogContent dividers>
        {notices && (
          <>
            <Typography id="notices-summary" sx={{ fontSize: 12, mb: 1 }}>
              {t('third-party-summary', { count: notices.count })}
            </Typography>
            <Box component="pre" id="notices-text" sx={{ fontSize: 11, whiteSpace: 'pre-wrap', m: 0 }}>
              {notices.text}
            </Box>
          </>
        )}
        {!notices && !failed && <CircularProgress size={20} aria-label={t('Loading...')} />}
      </DialogContent>
      <DialogActions>
        <Button size="small" onClick={onClose} autoFocus>
          {t('Close')}
        </Button>
      </DialogActions>
    </Dialog>
  );
}

/** Who updates this copy, what the pages take from the network and may reach, and where the engine's updates come from. */
function SecurityDialog({ onClose }: { onClose: () => void }) {
  const { t } = useTranslation();
  return (
    <Dialog open fullScreen onClose={onClose} aria-labelledby="security-title">
      <DialogTitle id="security-title" sx={{ py: 1, fontSize: 15 }}>
        {t('Updates and security')}
      </DialogTitle>
      <DialogContent dividers sx={{ fontSize: 12, display: 'flex', flexDirection: 'column', gap: 1 }}>
        <div id="updates-mode">
          {t(hostConfig().updates === 'package' ? 'updates-by-package' : 'updates-by-program')}
        </div>
        <div id="remote-content">{t('remote-content')}</div>
        <div id="engine-updates">{t('engine-updates')}</div>
      </DialogContent>
      <DialogActions>
        <Button size="small" onClick={onClose} autoFocus>
          {t('Close')}
        </Button>
      </DialogActions>
    </Dialog>
  );
}

/** The about page: the official channel's QR code, logo, version and the update check. */
export function About() {
  const { t } = useTranslation();
  const [checking, setChecking] = useState(false);
  const running = useRef(false);
  const home = vendorHome(hostConfig().versionManifest);
  const channelQr = channelQrPicture(hostConfig().versionManifest);
  // Without the picture (offline) the label says what would be there.
  const [qrMissing, setQrMissing] = useState(false);
  const [open, setOpen] = useState<'notices' | 'security' | null>(null);

  const checkForUpdate = async () => {
    if (running.current) return;
    running.current = true;
    try {
      setChecking(true);
      let reply: unknown;
      try {
        reply = await siteService.get('');
      } catch (err) {
        logError(SCOPE, 'fetching the version manifest failed', err);
        return;
      } finally {
        setChecking(false);
      }
      const version = manifestVersion(reply);
      if (version === null) {
        logError(SCOPE, 'the version manifest has no version', JSON.stringify(reply));
        return;
      }
      if (!isOtherVersion(version)) {
        await dialog.message(t('already lateset version'), { okLabel: t('Confirm') });
        return;
      }
      if (await dialog.confirm(t(UPDATE_PROMPT), { okLabel: t('Confirm'), cancelLabel: t('Cancel') }))
        await shell.open(home);
    } catch (err) {
      logError(SCOPE, 'the update check failed', err);
    } finally {
      running.current = false;
    }
  };

  return (
    <Box data-page="About" sx={{ height: '100%', display: 'flex', alignItems: 'center', px: 3, gap: 3 }}>
      <Box sx={{ height: '80%', aspectRatio: '1', flex: 'none', userSelect: 'none', display: 'flex' }}>
        {qrMissing ? (
          <Typography
            id="channel-qr-missing"
            sx={{ m: 'auto', fontSize: 12, color: 'text.secondary', textAlign: 'center' }}
          >
            {t('Scan QR code to follow our official channel')}
          </Typography>
        ) : (
          <Box
            component="img"
            id="channel-qr"
            {...still}
            src={channelQr}
            alt={t('Scan QR code to follow our official channel')}
            onError={() => setQrMissing(true)}
            sx={{ width: '100%', height: '100%', objectFit: 'contain' }}
          />
        )}
      </Box>
      <Box sx={{ flex: 1, minWidth: 0, display: 'flex', flexDirection: 'column', gap: 1.5 }}>
        <Box {...still} sx={{ userSelect: 'none' }}>
          <BrandLogo height={40} />
        </Box>
        <Typography {...still} sx={{ fontSize: 13, color: 'text.secondary', userSelect: 'none' }}>
          {t('Make technology visual creation easy from now on')}
        </Typography>
        <Box sx={{ display: 'flex', alignItems: 'center', gap: 2, mt: 1 }}>
          <Button id="check-update" variant="contained" size="small" onClick={() => void checkForUpdate()}>
            {t('Check for update')}
          </Button>
          <Box sx={{ fontSize: 12, color: 'text.secondary', lineHeight: 1.6 }}>
            <div id="current-version">
              {t('Current version')}
              {t(': ')}
              {FRONTEND_VERSION}
            </div>
            <div id="update-time">
              {t('Update time')}
              {t(': ')}
              {UPDATE_DATE}
            </div>
          </Box>
        </Box>
        <Box sx={{ display: 'flex', gap: 1, ml: -1 }}>
          <Button id="open-notices" size="small" onClick={() => setOpen('notices')} sx={{ fontSize: 12 }}>
            {t('Third-party notices')}
          </Button>
          <Button id="open-security" size="small" onClick={() => setOpen('security')} sx={{ fontSize: 12 }}>
            {t('Updates and security')}
          </Button>
        </Box>
      </Box>
      {open === 'notices' && <NoticesDialog onClose={() => setOpen(null)} />}
      {open === 'security' && <SecurityDialog onClose={() => setOpen(null)} />}
      {checking && (
        <Backdrop open sx={{ zIndex: (theme) => theme.zIndex.modal + 1, color: '#fff' }}>
          <CircularProgress color="inherit" aria-label={t('Loading...')} />
        </Backdrop>
      )}
    </Box>
  );
}
