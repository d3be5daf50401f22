import Box from '@mui/material/Box';
import Chip from '@mui/material/Chip';
import Divider from '@mui/material/Divider';
import Typography from '@mui/material/Typography';
import { useTranslation } from 'react-i18next';
import { FIELD, keywordsOf, type FunctionEntry } from './catalogue';

// Line prefixes of an entry block (fixed texts, keys of the tables).
const LOCATION_PREFIX = '位置：';
const DESCRIPTION_PREFIX = '描述：';
const NOTES_PREFIX = '更多说明：';

function Line({ prefix, text, field }: { prefix: string; text: string | undefined; field: string }) {
  if (text === undefined) return null;
  return (
    <Typography data-field={field} sx={{ fontSize: 13, mt: 0.5, overflowWrap: 'anywhere' }}>
      {prefix}
      {text}
    </Typography>
  );
}

/** One function of the catalogue: name and icon, keyword chips, location, description and notes. */
export function EntryBlock({ entry }: { entry: FunctionEntry }) {
  const { t } = useTranslation();
  const name = entry[FIELD.NAME];
  const icon = entry[FIELD.ICON];
  const keywords = keywordsOf(entry);
  return (
    <Box component="article" data-entry={name} sx={{ pt: 1.5 }}>
      <Box sx={{ display: 'flex', alignItems: 'center', justifyContent: 'space-between', gap: 1 }}>
        <Typography component="h3" sx={{ fontSize: 15, fontWeight: 600 }}>
          {name}
        </Typography>
        {icon !== undefined && (
          <Box component="img" src={icon} alt="" width={32} height={32} draggable={false} sx={{ flex: 'none' }} />
        )}
      </Box>
      {keywords.length > 0 && (
        <Box sx={{ display: 'flex', flexWrap: 'wrap', gap: 0.5, mt: 0.5 }}>
          {keywords.map((keyword) => (
            <Chip key={keyword} label={keyword} size="small" />
          ))}
        </Box>
      )}
      <Line prefix={t(LOCATION_PREFIX)} text={entry[FIELD.LOCATION]} field={FIELD.LOCATION} />
      <Line prefix={t(DESCRIPTION_PREFIX)} text={entry[FIELD.DESCRIPTION]} field={FIELD.DESCRIPTION} />
      <Line prefix={t(NOTES_PREFIX)} text={entry[FIELD.NOTES]} field={FIELD.NOTES} />
      <Divider sx={{ mt: 1.5 }} />
    </Box>
  );
}
