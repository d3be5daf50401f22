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

/**
 * High contrast (forced colours): the system's colours replace the page's,
 * which empties a swatch and drops a mark drawn as a background. Where colour
 * is the content (palette drops, palette filters, colour-vision previews,
 * colour pickers) it is kept; marks drawn as backgrounds (the selected tab's
 * bar, switches) are drawn in the system's colours; a selected entry or a
 * pressed filter gets an outline in the highlight colour.
 */
const COLOUR_CONTENT = '[data-color], [data-colour], [data-filter-index], .react-colorful, .react-colorful *';

const forcedColours = {
  [COLOUR_CONTENT]: { forcedColorAdjust: 'none' },
  '.MuiTabs-indicator': { forcedColorAdjust: 'none', backgroundColor: 'Highlight' },
  '.Mui-selected, [aria-pressed="true"], [aria-selected="true"]': {
    outline: '2px solid Highlight',
    outlineOffset: '-2px',
  },
  '[data-filter-index][aria-pressed="true"]': { outlineOffset: '2px' },
  '.MuiSwitch-thumb': { forcedColorAdjust: 'none', backgroundColor: 'ButtonText' },
  '.MuiSwitch-switchBase.Mui-checked .MuiSwitch-thumb': { backgroundColor: 'Highlight' },
  '.MuiSwitch-track': { forcedColorAdjust: 'none', backgroundColor: 'GrayText', opacity: 1 },
  '.MuiSwitch-switchBase.Mui-checked + .MuiSwitch-track': { backgroundColor: 'Highlight', opacity: 1 },
} as const;

/**
 * Page-wide rules: unselectable text, no scroll bars, no overscroll bounce;
 * one look (light) whatever the desktop prefers, since the pages' colours,
 * pictures and materials are drawn for a light page; the forced-colours rules.
 */
export const globalStyles = {
  ':root': { colorScheme: 'light' },
  '@media (forced-colors: active)': forcedColours,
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
