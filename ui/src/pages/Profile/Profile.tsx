import PersonIcon from '@mui/icons-material/Person';
import Box from '@mui/material/Box';
import List from '@mui/material/List';
import ListItem from '@mui/material/ListItem';
import ListItemButton from '@mui/material/ListItemButton';
import ListItemIcon from '@mui/material/ListItemIcon';
import ListItemText from '@mui/material/ListItemText';
import { observer } from 'mobx-react-lite';
import { useEffect, useState } from 'react';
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
 * panel. Without a sign-in it switches to the account page.
 */
export const Profile = observer(function Profile() {
  const { t } = useTranslation();
  const store = useProfileStore();
  const navigate = useNavigate();
  const [entry, setEntry] = useState<MenuEntry>('accounts');

  // The window's title bar puts a stored sign-in back into the profile store
  // as it mounts, so a sign-in kept only in the local store counts as well.
  useEffect(() => {
    if (store.token !== '') return;
    // Signed out: back to the main window's start page, the sign-in page.
    const signIn = startPath('main');
    let live = true;
    invoke('get_store', { key: STORE_KEYS.token })
      .then((stored) => {
        if (live && store.token === '' && (typeof stored !== 'string' || stored === '')) void navigate(signIn);
      })
      .catch((err: unknown) => {
        logError('profile', 'reading the stored token failed', err);
        if (live) void navigate(signIn);
      });
    return () => {
      live = false;
    };
  }, [store, navigate]);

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
