import PersonIcon from '@mui/icons-material/Person';
import Box from '@mui/material/Box';
import List from '@mui/material/List';
import ListItem from '@mui/material/ListItem';
import ListItemButton from '@mui/material/ListItemButton';
import ListItemIcon from '@mui/material/ListItemIcon';
import ListItemText from '@mui/material/ListItemText';
import { observer } from 'mobx-react-lite';
import { useCallback, useEffect, useRef, useState } from 'react';
import { useTranslation } from 'react-i18next';
import { useNavigate } from 'react-router';
import { invoke, logError, STORE_KEYS } from '../../host';
import { startPath } from '../../components/page';
import { useHostEvent } from '../../hooks/useHostEvent';
import { useProfileStore } from '../../stores';
import { PRIMARY_MAIN } from '../../utils/constants';
import { MENU_WIDTH } from './profileConstants';
import { Accounts } from './Accounts';

/** Payload of "show_profile_window" that opens the accounts entry. */
export const SHOW_ACCOUNTS = 'P1';

type MenuEntry = 'accounts';

/**
 * The profile page: a menu column with the accounts entry, and the accounts
 * panel. Without a sign-in, and on "logout", it switches to the account page
 * in place of itself (no history entry to come back to a signed-out profile).
 */
export const Profile = observer(function Profile() {
  const { t } = useTranslation();
  const store = useProfileStore();
  const navigate = useNavigate();
  const [entry, setEntry] = useState<MenuEntry>('accounts');
  // Signed out: back to the main window's start page, the sign-in page.
  const leave = useCallback(() => void navigate(startPath('main'), { replace: true }), [navigate]);

  // The window's title bar puts a stored sign-in back into the profile store
  // as it mounts, so a sign-in kept only in the local store counts as well.
  useEffect(() => {
    if (store.token !== '') return;
    let live = true;
    invoke('get_store', { key: STORE_KEYS.token })
      .then((stored) => {
        if (live && store.token === '' && (typeof stored !== 'string' || stored === '')) leave();
      })
      .catch((err: unknown) => {
        logError('profile', 'reading the stored token failed', err);
        if (live) leave();
      });
    return () => {
      live = false;
    };
  }, [store, leave]);

  // Signed out while the page is open: nothing here is anyone's any more.
  // By the host ("logout"), or by the status watcher finding the token
  // refused (the token empties without an event).
  useHostEvent('logout', leave);
  const token = store.token;
  const hadToken = useRef(false);
  useEffect(() => {
    if (token !== '') hadToken.current = true;
    else if (hadToken.current) leave();
  }, [token, leave]);

  useHostEvent('show_profile_window', (event) => {
    if (event.payload === SHOW_ACCOUNTS) setEntry('accounts');
  });

  const selected = entry === 'accounts';
  return (
    <Box data-page="Profile" data-entry={entry} sx={{ display: 'flex', height: '100%', bgcolor: '#fff' }}>
      <Box component="nav" sx={{ width: MENU_WIDTH, flexShrink: 0, borderRight: '1px solid #e0e0e0' }}>
        <List disablePadding>
          <ListItem disablePadding>
            <ListItemButton
              id="profile-menu-accounts"
              selected={selected}
              onClick={() => setEntry('accounts')}
              sx={{
                '&.Mui-selected, &.Mui-selected:hover': { bgcolor: PRIMARY_MAIN, color: '#fff' },
              }}
            >
              <ListItemIcon sx={{ color: selected ? '#fff' : 'inherit', minWidth: 36 }}>
                <PersonIcon />
              </ListItemIcon>
              <ListItemText primary={t('Accounts')} />
            </ListItemButton>
          </ListItem>
        </List>
      </Box>
      <Box sx={{ width: '75%', flexGrow: 1, bgcolor: '#eee' }}>{entry === 'accounts' && <Accounts />}</Box>
    </Box>
  );
});
