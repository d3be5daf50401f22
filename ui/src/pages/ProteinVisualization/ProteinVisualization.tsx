import Backdrop from '@mui/material/Backdrop';
import Box from '@mui/material/Box';
import Button from '@mui/material/Button';
import CircularProgress from '@mui/material/CircularProgress';
import Divider from '@mui/material/Divider';
import MenuItem from '@mui/material/MenuItem';
import TextField from '@mui/material/TextField';
import Typography from '@mui/material/Typography';
import { useCallback, useEffect, useMemo, useRef, useState } from 'react';
import { useDropzone } from 'react-dropzone';
import { useTranslation } from 'react-i18next';
import { useAddinLink } from '../../addin/useAddinLink';
import { toAddinMessage } from '../../addin/wire';
import { dialog, fs, hostConfig, logError } from '../../host';
import { useMessage } from '../../hooks/useMessage';
import { useSingleRun } from '../../hooks/useSingleRun';
import { ColorOptions } from './ColorOptions';
import { EmphasisOptions } from './EmphasisOptions';
import { DEFAULT_FIGURE, type FigureSettings } from './figure';
import { FigureOptions } from './FigureOptions';
import { ExportProgress } from './ExportProgress';
import { saveModel, saveScreenshot, saveSlidePicture } from './exports';
import { OutlineOptions } from './OutlineOptions';
import type { PictureProgress } from './picture';
import {
  DEFAULT_SOURCE,
  LOCAL_FORMATS,
  SOURCES,
  isSource,
  localFormat,
  structureRequest,
  type Source,
} from './sources';
import { Label, SCOPE, Selector } from './StyleControl';
import { StructureInfo } from './StructureInfo';
import { StyleOptions } from './StyleOptions';
import { LOAD_FAILED, StructureViewer, useStructureViewer, type LoadRequest } from './StructureViewer';

const RIGHT_GAP = '5%';
// The drop hint sits on the viewer's grey (#d8d8d8), where the theme's
// secondary grey is too light to read: a darker grey of the same tone.
const HINT_ON_GREY = '#555353';

function baseName(path: string): string {
  return path.split(/[\\/]/).pop() ?? path;
}

/**
 * The protein page: pick an archive and an entry (or a file from this
 * computer), look at it in the structure viewer, style it, and export a
 * screenshot, a picture for the slide or a 3D model.
 */
export function ProteinVisualization() {
  const { t } = useTranslation();
  const message = useMessage();
  const link = useAddinLink();
  const [source, setSource] = useState<Source>(DEFAULT_SOURCE);
  const [id, setId] = useState('');
  const [request, setRequest] = useState<LoadRequest | null>(null);
  const [exporting, runExport] = useSingleRun();
  const [figure, setFigure] = useState<FigureSettings>(DEFAULT_FIGURE);
  // The slide picture while it is drawn: how far it is, and how to stop it.
  const [pictureProgress, setPictureProgress] = useState<PictureProgress | null>(null);
  const pictureRun = useRef<AbortController | null>(null);
  // Leaving the page stops a picture still being drawn.
  useEffect(() => () => pictureRun.current?.abort(), []);

  const messages = useMemo(
    () => ({
      loadFailed: (r: LoadRequest) =>
        r.kind === 'archive' ? t(LOAD_FAILED) : t('The structure file could not be read.'),
      startFailed: t('The 3D viewer could not start on this computer.'),
    }),
    [t],
  );
  const viewerState = useStructureViewer(request, messages);
  const { viewer, loading, loads } = viewerState;

  const browse = (): void => {
    // The same entry again changes nothing while it loads or is shown; after
    // a failed load it tries again. Another entry loads in place.
    if (request?.kind === 'archive' && request.id === id && (loading || viewerState.initialised)) return;
    const next = structureRequest(hostConfig(), source, id);
    setRequest({ kind: 'archive', ...next });
  };

  const chooseSource = (value: string): void => {
    if (!isSource(value)) return;
    setSource(value);
    setRequest(null);
  };

  const unreadable = useCallback(
    (what: string, err: unknown): void => {
      logError(SCOPE, `reading ${what} failed`, err);
      message.error(t('The structure file could not be read.'));
    },
    [message, t],
  );

  /** The format of a local file by its name, or an error notice. */
  const formatOf = (name: string) => {
    const format = localFormat(name);
    if (!format) message.error(t('Only PDB, mmCIF, SDF and MOL files can be opened.'));
    return format;
  };

  const chooseFile = async (): Promise<void> => {
    let path: string | null;
    try {
      const picked = await dialog.open({
        title: t('Open a local file'),
        filters: [{ name: t('Structure files'), extensions: Object.keys(LOCAL_FORMATS) }],
      });
      path = Array.isArray(picked) ? (picked[0] ?? null) : picked;
    } catch (err) {
      logError(SCOPE, 'the file chooser failed', err);
      return;
    }
    if (!path) return;
    const name = baseName(path);
    const format = formatOf(name);
    if (!format) return;
    try {
      setRequest({ kind: 'file', name, format, data: await fs.readTextFile(path) });
    } catch (err) {
      unreadable(path, err);
    }
  };

  const { getRootProps, getInputProps, isDragActive } = useDropzone({
    multiple: false,
    noClick: true,
    noKeyboard: true,
    onDrop: (files: File[]) => {
      const file = files[0];
      if (!file) return;
      const format = formatOf(file.name);
      if (!format) return;
      file.text().then(
        (data) => setRequest({ kind: 'file', name: file.name, format, data }),
        (err: unknown) => unreadable(file.name, err),
      );
    },
  });

  const exportSlidePicture = (target: NonNullable<typeof viewer>): Promise<void> =>
    runExport(async () => {
      const run = new AbortController();
      pictureRun.current = run;
      try {
        await saveSlidePicture(target, figure, (path) => link.send(toAddinMessage.insertImageFile(path)), {
          signal: run.signal,
          // The save place is known: the picture is drawn now.
          onAsked: () => setPictureProgress({ done: 0, total: 1 }),
          // Drawn: the progress goes before the save dialog opens.
          onProgress: (p) => {
            if (!run.signal.aborted) setPictureProgress(p.done >= p.total ? null : p);
          },
        });
      } finally {
        if (pictureRun.current === run) pictureRun.current = null;
        setPictureProgress(null);
      }
    });

  const cancelPicture = (): void => {
    pictureRun.current?.abort();
    setPictureProgress(null);
  };

  const shown = request !== null;
  // Only a structure that loaded can be exported: after a failed load there is nothing to draw.
  const exportable = viewer !== null && viewerState.initialised && !exporting;

  return (
    <Box
      {...getRootProps()}
      data-page="ProteinVisualization"
      sx={{ height: '100%', display: 'flex', gap: 3, pl: 3, pr: RIGHT_GAP, boxSizing: 'border-box', outline: 'none' }}
    >
      <input {...getInputProps()} />
      <Box sx={{ flex: 1, minWidth: 0, overflowY: 'auto', pb: 1, pr: 1 }}>
        <Box sx={{ display: 'flex', alignItems: 'center', justifyContent: 'space-between' }}>
          <Label>{t('数据来源')}</Label>
          <Button size="small" onClick={() => void chooseFile()} data-action="open-file" sx={{ py: 0 }}>
            {t('Open a local file')}
          </Button>
        </Box>
        <Selector id="protein-source" label={t('Source')} value={source} onChange={chooseSource}>
          {SOURCES.map((s) => (
            <MenuItem key={s} value={s}>
              {s}
            </MenuItem>
          ))}
        </Selector>
        <Box sx={{ display: 'flex', alignItems: 'center', gap: 1, mt: 1 }}>
          <Typography variant="body2" component="label" htmlFor="protein-id" sx={{ whiteSpace: 'pre' }}>
            {'ID: '}
          </Typography>
          <TextField
            id="protein-id"
            size="small"
            placeholder={t('请输入ID')}
            value={id}
            onChange={(e) => setId(e.target.value)}
            onKeyDown={(e) => {
              if (e.key === 'Enter') browse();
            }}
            autoComplete="off"
            sx={{ flex: 1 }}
          />
          <Button variant="contained" onClick={browse} data-action="browse">
            {t('浏览PDB')}
          </Button>
        </Box>
        <Divider sx={{ my: 1 }} />
        {loads > 0 && viewer && (
          // Hidden, not removed, while a load runs or a model is written, so
          // the choices stay: another entry is shown in the same style. The
          // picked part belongs to its entry and starts afresh with each load.
          <Box sx={{ display: loading ? 'none' : 'block' }}>
            <ColorOptions viewer={viewer} />
            <OutlineOptions viewer={viewer} />
            <StyleOptions viewer={viewer} />
            {viewerState.initialised && <EmphasisOptions key={loads} viewer={viewer} />}
            <Divider sx={{ my: 1 }} />
            <Typography component="h2" sx={{ fontSize: 15, fontWeight: 600 }}>
              {t('导出')}
            </Typography>
            <FigureOptions value={figure} onChange={setFigure} />
            <Box sx={{ display: 'flex', gap: 1, mt: 1, flexWrap: 'wrap' }}>
              <Button
                variant="outlined"
                size="small"
                data-action="export-model"
                disabled={!exportable}
                onClick={() => void runExport(() => saveModel(viewer, viewerState.setLoading))}
              >
                {t('导出3D模型')}
              </Button>
              <Button
                variant="outlined"
                size="small"
                data-action="export-picture"
                disabled={!exportable}
                onClick={() => void exportSlidePicture(viewer)}
              >
                {t('导出无背景超清2D图')}
              </Button>
            </Box>
          </Box>
        )}
      </Box>
      <Box sx={{ flex: 'none' }}>
        <StructureViewer
          state={viewerState}
          shown={shown}
          onScreenshot={() => {
            if (viewer) void runExport(() => saveScreenshot(viewer));
          }}
        >
          <Typography
            variant="body2"
            sx={{
              position: 'absolute',
              inset: 0,
              display: 'flex',
              alignItems: 'center',
              justifyContent: 'center',
              color: HINT_ON_GREY,
              px: 4,
              textAlign: 'center',
              border: isDragActive ? '2px dashed' : 'none',
              borderRadius: 2,
            }}
          >
            {t('Or drop a PDB, mmCIF, SDF or MOL file here')}
          </Typography>
        </StructureViewer>
        <StructureInfo outcome={viewerState.outcome} />
      </Box>
      <Backdrop open={loading} sx={{ zIndex: (theme) => theme.zIndex.modal + 1 }}>
        <CircularProgress role="progressbar" aria-label={t('Loading...')} />
      </Backdrop>
      <ExportProgress progress={pictureProgress} onCancel={cancelPicture} />
    </Box>
  );
}
