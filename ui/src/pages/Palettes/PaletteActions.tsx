// The "more" menu of a palette: copy all its colours as hex codes, or save
// them as a GIMP / Inkscape palette or as CSS variables through the save dialog.

import MoreVertIcon from '@mui/icons-material/MoreVert';
import IconButton from '@mui/material/IconButton';
import Menu from '@mui/material/Menu';
import MenuItem from '@mui/material/MenuItem';
import { useId, useState } from 'react';
import { useTranslation } from 'react-i18next';
import { clipboard, dialog, fs, logError } from '../../host';
import { message } from '../../notices';
import { COPIED_NOTICE_MS } from '../../components/Palette';
import { EXPORT_FORMATS, hexList, slug, type ExportFormat } from './paletteExport';

const LOG_SCOPE = 'palettes';
const SAVED_NOTICE_MS = 2000;

export interface PaletteActionsProps {
  /** The palette's name as shown: the title of the file and its variables. */
  name: string;
  colours: readonly string[];
}

export function PaletteActions({ name, colours }: PaletteActionsProps) {
  const { t } = useTranslation();
  const [anchor, setAnchor] = useState<HTMLElement | null>(null);
  const menuId = useId();
  const close = () => setAnchor(null);

  const copy = () => {
    close();
    const text = hexList(colours);
    clipboard
      .writeText(text)
      .then(() => message.success(t('Copied!'), COPIED_NOTICE_MS))
      .catch((err: unknown) => logError(LOG_SCOPE, `copying ${name} failed`, err));
  };

  const save = async (format: ExportFormat) => {
    close();
    const { extension, filterName, text } = EXPORT_FORMATS[format];
    try {
      const path = await dialog.save({
        title: t('Save palette'),
        defaultPath: `${slug(name)}.${extension}`,
        filters: [{ name: t(filterName), extensions: [extension] }],
      });
      if (!path) return;
      await fs.writeTextFile(path, text(name, colours));
      message.success(t('Palette saved in {{path}}', { path }), SAVED_NOTICE_MS);
    } catch (err) {
      logError(LOG_SCOPE, `saving ${name} failed`, err);
      message.error(t('The palette could not be saved.'));
    }
  };

  return (
    <>
      <IconButton
        size="small"
        aria-label={t('More for {{name}}', { name })}
        aria-haspopup="menu"
        aria-controls={anchor ? menuId : undefined}
        aria-expanded={anchor ? 'true' : undefined}
        data-palette-more
        onClick={(e) => setAnchor(e.currentTarget)}
        sx={{ p: 0.25 }}
      >
        <MoreVertIcon fontSize="small" />
      </IconButton>
      <Menu id={menuId} anchorEl={anchor} open={anchor !== null} onClose={close}>
        <MenuItem data-action="copy" onClick={copy}>
          {t('Copy hex codes')}
        </MenuItem>
        <MenuItem data-action="gpl" onClick={() => void save('gpl')}>
          {t('Save as GIMP / Inkscape palette (.gpl)')}
        </MenuItem>
        <MenuItem data-action="css" onClick={() => void save('css')}>
          {t('Save as CSS variables (.css)')}
        </MenuItem>
      </Menu>
    </>
  );
}
