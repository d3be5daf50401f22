import Typography from '@mui/material/Typography';
import { useTranslation } from 'react-i18next';
import type { LoadOutcome } from './StructureViewer';

/**
 * The line under the viewer that says what it shows: the entry's ID and
 * source (or the file's name), its title when the file has one, and its
 * chain, residue and atom counts; after a failed load, which entry failed.
 */
export function StructureInfo({ outcome }: { outcome: LoadOutcome | null }) {
  const { t } = useTranslation();
  if (!outcome) return null;
  const { request, summary } = outcome;
  let what: string;
  if (request.kind === 'archive') {
    const id = summary?.entryId || request.id.trim();
    what = summary
      ? t('Entry {{id}} from {{source}}', { id, source: request.source })
      : t('Could not load {{id}} from {{source}}', { id: id || '""', source: request.source });
  } else {
    what = summary ? t('File {{name}}', { name: request.name }) : t('Could not read {{name}}', { name: request.name });
  }
  const parts = [what];
  if (summary?.title) parts.push(summary.title);
  if (summary)
    parts.push(
      t('{{chains}} chains, {{residues}} residues, {{atoms}} atoms', {
        chains: summary.chains,
        residues: summary.residues,
        atoms: summary.atoms,
      }),
    );
  return (
    <Typography
      variant="body2"
      data-structure-info={summary ? 'loaded' : 'failed'}
      color={summary ? 'text.secondary' : 'error'}
      title={parts.join(' · ')}
      sx={{ mt: 0.75, width: 500, fontSize: 12, overflow: 'hidden', textOverflow: 'ellipsis', whiteSpace: 'nowrap' }}
    >
      {parts.join(' · ')}
    </Typography>
  );
}
