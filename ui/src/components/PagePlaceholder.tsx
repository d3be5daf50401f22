import Box from '@mui/material/Box';
import Typography from '@mui/material/Typography';
import type { PageName } from '../routes';
import { AccountPage } from '../utils/accountConstants';
import { BRAND_TITLE, ComposedTitle, LUMORABar, titleBarHeight, type LUMORABarProps } from './LUMORABar';
import { Redirection } from './Redirection';

const composed = (name: string) => <ComposedTitle name={name} />;
const noPage = (): void => undefined;

/**
 * The title bar each page shows; null for the material pages, which draw
 * their own bar and mount `Redirection` directly.
 */
export const PAGE_TITLE_BARS: Record<PageName, LUMORABarProps | null> = {
  Palettes: { title: composed('Palettes'), height: 48, noMargin: true, ignoreOff: true },
  PaletteGenerator: { title: composed('Palette Generator'), height: 48, ignoreOff: true },
  Randomizer: { title: composed('Randomizer'), height: 48, noMargin: true, ignoreOff: true },
  SmartSelection: { title: composed('Smart Selection'), height: 48, noMargin: true, ignoreOff: true },
  Account: { title: '', height: 48, needLogin: true, page: AccountPage.LOGIN, setPage: noPage },
  Profile: { title: BRAND_TITLE, height: titleBarHeight, noMargin: true },
  PersonalSpace: null,
  OnlineMaterial: null,
  UploadImg: { title: composed('Slide Upload'), width: 720, height: 48, ignoreOff: true },
  Uploader: { title: composed('Uploader'), height: 43 },
  SmartErase: { title: composed('AI擦除'), height: 48, ignoreOff: true },
  ProteinVisualization: { title: composed('3D protein'), height: 0.09 * 620, noMargin: true },
  Setting: { title: composed('Setting'), height: 0.13 * 446, noMargin: true, helpWindow: true },
  Feedback: { title: composed('Feedback'), height: 48, noMargin: true, helpWindow: true },
  About: { title: '', height: 48, noMargin: true, helpWindow: true },
  Help: { title: composed('Help'), height: 48, noMargin: true, helpWindow: true },
};

/** Stands in for a page whose content is not built yet: its title bar and its name. */
export function PagePlaceholder({ name }: { name: PageName }) {
  const bar = PAGE_TITLE_BARS[name];
  return (
    <Box data-page={name}>
      {bar ? <LUMORABar {...bar} /> : <Redirection />}
      <Box sx={{ p: 2 }}>
        <Typography variant="h6" component="h1">
          {name}
        </Typography>
      </Box>
    </Box>
  );
}
