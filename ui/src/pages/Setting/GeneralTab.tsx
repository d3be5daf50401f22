import CheckCircleIcon from '@mui/icons-material/CheckCircle';
import RadioButtonUncheckedIcon from '@mui/icons-material/RadioButtonUnchecked';
import Box from '@mui/material/Box';
import Button from '@mui/material/Button';
import Checkbox from '@mui/material/Checkbox';
import FormControlLabel from '@mui/material/FormControlLabel';
import TextField from '@mui/material/TextField';
import Tooltip from '@mui/material/Tooltip';
import Typography from '@mui/material/Typography';
import { useTranslation } from 'react-i18next';
import type { Language } from '../../i18n';
import { formatBytes } from '../../utils/byteSize';

/**
 * Each language by its own name, the same in every language, so that a user
 * who cannot read the current one still finds theirs (fixed texts).
 */
export const LANGUAGE_NAMES: Record<Language, string> = { zh: '中文', en: 'English' };

function LanguageMark({
  code,
  checked,
  onChoose,
}: {
  code: Language;
  checked: boolean;
  onChoose: (code: Language) => void;
}) {
  return (
    <FormControlLabel
      label={<span lang={code}>{LANGUAGE_NAMES[code]}</span>}
      control={
        <Checkbox
          id={`language-${code}`}
          checked={checked}
          icon={<RadioButtonUncheckedIcon fontSize="small" />}
          checkedIcon={<CheckCircleIcon fontSize="small" />}
          // A click chooses the language even when its mark is already on.
          onClick={() => onChoose(code)}
        />
      }
    />
  );
}

function Heading({ children }: { children: string }) {
  return (
    <Typography component="h3" sx={{ fontSize: 14, fontWeight: 600, mb: 0.5 }}>
      {children}
    </Typography>
  );
}

export interface GeneralTabProps {
  language: Language;
  onChooseLanguage: (code: Language) => void;
  /** The cache folder; empty while unknown. */
  cache: string;
  /** Free bytes on the cache folder's volume; null while unknown. */
  freeSpace: number | null;
  onSelectLocation: () => void;
  onClearCache: () => void;
  cacheBusy: boolean;
  signedIn: boolean;
  onClearLogin: () => void;
}

export function GeneralTab({
  language,
  onChooseLanguage,
  cache,
  freeSpace,
  onSelectLocation,
  onClearCache,
  cacheBusy,
  signedIn,
  onClearLogin,
}: GeneralTabProps) {
  const { t, i18n } = useTranslation();
  const shown = cache === '' ? t('Not Set') : cache;
  return (
    <Box sx={{ px: 3, py: 2, display: 'flex', flexDirection: 'column', gap: 2 }}>
      <Box component="section" aria-label={t('Language Setting')}>
        <Heading>{t('Language Setting')}</Heading>
        <Box sx={{ display: 'flex', gap: 3 }}>
          <LanguageMark code="zh" checked={language === 'zh'} onChoose={onChooseLanguage} />
          <LanguageMark code="en" checked={language === 'en'} onChoose={onChooseLanguage} />
        </Box>
      </Box>
      <Box component="section" aria-label={t('Cache Location Setting')}>
        <Heading>{t('Cache Location Setting')}</Heading>
        <Tooltip title={shown}>
          <TextField
            id="cache-folder"
            size="small"
            fullWidth
            value={shown}
            slotProps={{ htmlInput: { readOnly: true, 'aria-label': t('Cache Location') } }}
          />
        </Tooltip>
        {freeSpace !== null && (
          <Typography id="cache-free-space" variant="caption" color="text.secondary" component="p" sx={{ mt: 0.5 }}>
            {t('Free space: {{size}}', { size: formatBytes(freeSpace, i18n.language) })}
          </Typography>
        )}
        <Box sx={{ display: 'flex', gap: 1.5, mt: 1.5 }}>
          <Button id="select-location" variant="contained" size="small" onClick={onSelectLocation} disabled={cacheBusy}>
            {t('Select location')}
          </Button>
          <Button
            id="clear-cache"
            variant="outlined"
            size="small"
            onClick={onClearCache}
            disabled={cacheBusy || cache === ''}
          >
            {t('Clear cache')}
          </Button>
          <Button
            id="clear-login"
            variant="outlined"
            color="secondary"
            size="small"
            onClick={onClearLogin}
            disabled={!signedIn}
          >
            {t('Clear login status')}
          </Button>
        </Box>
      </Box>
    </Box>
  );
}
