import { createTheme } from '@mui/material/styles';
import { PRIMARY_MAIN, SECONDARY_MAIN, TEXT_SECONDARY } from '../utils/constants';

/** The one theme of every page. */
export const theme = createTheme({
  palette: {
    primary: { main: PRIMARY_MAIN },
    secondary: { main: SECONDARY_MAIN },
    text: { secondary: TEXT_SECONDARY },
  },
  typography: {
    // A system-installed font; the system sans-serif stands in when it is missing.
    fontFamily: '"HarmonyOS_Sans", sans-serif',
    button: { textTransform: 'none' },
  },
  shape: { borderRadius: 1 },
  zIndex: { drawer: 100 },
  components: {
    MuiAlert: { styleOverrides: { root: { borderRadius: 5 } } },
    // A closed backdrop still fades out for a moment; meanwhile it lets
    // presses through instead of swallowing the user's next click or stroke.
    MuiBackdrop: { styleOverrides: { root: ({ ownerState }) => (ownerState.open ? {} : { pointerEvents: 'none' }) } },
    MuiOutlinedInput: { styleOverrides: { root: { borderRadius: 5 } } },
    MuiFilledInput: { styleOverrides: { root: { borderRadius: 5 } } },
    MuiDialog: { styleOverrides: { paper: { width: 354, height: 348 } } },
    MuiListItemButton: {
      styleOverrides: {
        root: { '&.Mui-selected, &.Mui-selected:hover': { backgroundColor: '#DEEBFC' } },
      },
    },
    MuiMenuItem: {
      styleOverrides: {
        root: { '&.Mui-selected, &.Mui-selected:hover': { backgroundColor: '#DEEBFC' } },
      },
    },
    MuiTab: { styleOverrides: { root: { fontSize: '15.5px' } } },
  },
});

/** Page-wide rules: unselectable text, no scroll bars, no overscroll bounce. */
export const globalStyles = {
  'html, body': {
    margin: 0,
    padding: 0,
    width: '100%',
    height: '100%',
    overscrollBehavior: 'none',
  },
  '#root': { width: '100%', height: '100%' },
  '*': { userSelect: 'none' },
  '*::-webkit-scrollbar': { width: 0, height: 0 },
} as const;
