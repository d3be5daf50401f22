// The viewer area of the protein page and the hook that runs the viewer in it:
// created on the first load, loaded again when the request changes, removed
// when there is nothing to show.

import CameraAltOutlined from '@mui/icons-material/CameraAltOutlined';
import RestartAlt from '@mui/icons-material/RestartAlt';
import Box from '@mui/material/Box';
import IconButton from '@mui/material/IconButton';
import Tooltip from '@mui/material/Tooltip';
import { useCallback, useEffect, useRef, useState, type ReactNode } from 'react';
import { useTranslation } from 'react-i18next';
import { logError } from '../../host';
import { useMessage } from '../../hooks/useMessage';
import { addressService } from '../../services';
import type { ProteinViewer, StructureSummary } from './proteinViewer';
import type { Source, StructureFormat } from './sources';

export const VIEWER_SIZE = 500;
export const LOAD_FAILED =
  '加载蛋白质失败，请检查PDB ID是否正确，或者检查网络连接是否正常。如有问题请联系LUMORA支持团队。';
const SCOPE = 'protein';

/** Performance marks around a load, read by the load benchmark. */
export const MARK_LOAD_START = 'protein:load-start';
export const MARK_FIRST_FRAME = 'protein:first-frame';

/**
 * The viewer engine is a chunk of its own (most of the page's code): the page
 * draws its controls at once and the engine follows, started as the page mounts.
 */
export const loadViewerEngine = () => import('./proteinViewer');

/** What the viewer is asked to show: an archive entry, or a file from this computer. */
export type LoadRequest =
  | { kind: 'archive'; url: string; format: StructureFormat; id: string; source: Source }
  | { kind: 'file'; name: string; format: StructureFormat; data: string };

/** Downloads an archive entry through the host, with no headers of ours. */
async function download(url: string): Promise<string> {
  const reply = await addressService.send('GET', url);
  if (reply.status < 200 || reply.status >= 300) throw new Error(`GET ${url}: status ${reply.status}`);
  if (typeof reply.body !== 'string' || reply.body.trim() === '') throw new Error(`GET ${url}: empty reply`);
  return reply.body;
}

export interface StructureViewerState {
  /** The viewer, while one exists. */
  viewer: ProteinViewer | null;
  loading: boolean;
  /** The last load succeeded. */
  initialised: boolean;
  /** Counts finished loads (successful or not); 0 before the first. */
  loads: number;
  /** What the last finished load showed, or that it failed. */
  outcome: LoadOutcome | null;
  /** The engine's code has loaded. */
  engineReady: boolean;
  /** Sets the loading flag around work of the page's own (writing a model). */
  setLoading: (loading: boolean) => void;
  /** Where the viewer draws; the hook mounts the viewer inside it. */
  areaRef: (element: HTMLDivElement | null) => void;
}

/** The request of a finished load and what it showed (no summary when it failed). */
export interface LoadOutcome {
  request: LoadRequest;
  summary: StructureSummary | null;
}

export interface StructureViewerMessages {
  /** Error notice for a failed load. */
  loadFailed: (request: LoadRequest) => string;
  /** Error notice when the viewer cannot start at all. */
  startFailed: string;
}

/**
 * Runs the viewer for `request`: none while it is null, else one viewer that
 * loads each new request in turn. A request that is replaced before its load
 * ends leaves no trace: its outcome is dropped and the next load clears it.
 */
export function useStructureViewer(
  request: LoadRequest | null,
  messages: StructureViewerMessages,
): StructureViewerState {
  const message = useMessage();
  const [area, setArea] = useState<HTMLDivElement | null>(null);
  const [viewer, setViewer] = useState<ProteinViewer | null>(null);
  const [loading, setLoading] = useState(false);
  const [initialised, setInitialised] = useState(false);
  const [loads, setLoads] = useState(0);
  const [outcome, setOutcome] = useState<LoadOutcome | null>(null);
  const [engineReady, setEngineReady] = useState(false);
  const viewerRef = useRef<{ viewer: Promise<ProteinViewer>; host: HTMLElement } | null>(null);
  const chain = useRef<Promise<void>>(Promise.resolve());
  const messagesRef = useRef(messages);
  messagesRef.current = messages;

  const dropViewer = useCallback(() => {
    const current = viewerRef.current;
    viewerRef.current = null;
    setViewer(null);
    if (!current) return;
    current.viewer
      .then((v) => v.dispose())
      .catch(() => undefined)
      .finally(() => current.host.remove());
  }, []);

  useEffect(() => {
    if (!request || !area) {
      if (!request) {
        dropViewer();
        setLoading(false);
        setInitialised(false);
        setLoads(0);
        setOutcome(null);
      }
      return;
    }
    let current = viewerRef.current;
    if (!current) {
      const host = document.createElement('div');
      Object.assign(host.style, { position: 'absolute', inset: '0' });
      area.appendChild(host);
      current = { viewer: loadViewerEngine().then((engine) => engine.ProteinViewer.create(host)), host };
      viewerRef.current = current;
    }
    const mine = current;
    let stale = false;
    const live = (): boolean => !stale && viewerRef.current === mine;
    setLoading(true);
    setInitialised(false);
    setOutcome(null);

    chain.current = chain.current.then(async () => {
      if (!live()) return;
      let v: ProteinViewer;
      try {
        v = await mine.viewer;
      } catch (err) {
        logError(SCOPE, 'the viewer could not start', err);
        if (!live()) return;
        // The next load tries afresh.
        dropViewer();
        message.error(messagesRef.current.startFailed);
        setLoading(false);
        setLoads((n) => n + 1);
        return;
      }
      if (!live()) return;
      setViewer(v);
      performance.clearMarks(MARK_LOAD_START);
      performance.clearMarks(MARK_FIRST_FRAME);
      performance.mark(MARK_LOAD_START);
      let ok = false;
      try {
        const data = request.kind === 'archive' ? await download(request.url) : request.data;
        if (!live()) return;
        const label = request.kind === 'archive' ? request.url : request.name;
        await v.load(data, request.format, label);
        ok = true;
      } catch (err) {
        const what = request.kind === 'archive' ? request.url : request.name;
        logError(SCOPE, `loading ${what} failed`, err);
      }
      if (!live()) return;
      let summary: StructureSummary | null = null;
      if (ok) {
        try {
          summary = v.summary();
        } catch (err) {
          logError(SCOPE, 'the loaded structure could not be summarised', err);
        }
        try {
          await v.settleHomeView();
        } catch (err) {
          logError(SCOPE, 'the home view could not be set', err);
        }
        void v.firstFrame().then(() => {
          if (live()) performance.mark(MARK_FIRST_FRAME);
        });
      } else {
        message.error(messagesRef.current.loadFailed(request));
      }
      setOutcome({ request, summary: ok ? summary : null });
      setInitialised(ok);
      setLoading(false);
      setLoads((n) => n + 1);
    });
    return () => {
      stale = true;
    };
  }, [request, area, dropViewer, message]);

  useEffect(() => {
    let live = true;
    loadViewerEngine().then(
      () => live && setEngineReady(true),
      (err: unknown) => logError(SCOPE, 'the viewer engine could not be loaded', err),
    );
    return () => {
      live = false;
    };
  }, []);

  // The page closes: the viewer goes with it.
  useEffect(() => dropViewer, [dropViewer]);

  // End-to-end tests and the load benchmark look at the viewer through its area.
  useEffect(() => {
    if (area) Object.defineProperty(area, 'proteinViewer', { value: viewer, configurable: true });
  }, [area, viewer]);

  return { viewer, loading, initialised, loads, outcome, engineReady, setLoading, areaRef: setArea };
}

/**
 * The 500 x 500 viewer area: a rounded grey box while nothing is shown or a
 * load runs, the viewer's drawing otherwise, with the screenshot and reset
 * icons over its top right corner.
 */
export function StructureViewer({
  state,
  shown,
  onScreenshot,
  children,
}: {
  state: StructureViewerState;
  shown: boolean;
  onScreenshot: () => void;
  /** Drawn inside the area while nothing is shown (a hint). */
  children?: ReactNode;
}) {
  const { t } = useTranslation();
  const drawing = shown && !state.loading && state.viewer !== null;
  // The icons stand there always; they act only on a structure that loaded.
  const usable = drawing && state.initialised;
  return (
    <Box
      data-viewer-area
      data-state={!shown ? 'empty' : state.loading ? 'loading' : state.initialised ? 'ready' : 'failed'}
      data-engine={state.engineReady ? 'ready' : 'loading'}
      sx={{
        position: 'relative',
        width: VIEWER_SIZE,
        height: VIEWER_SIZE,
        borderRadius: 2,
        overflow: 'hidden',
        bgcolor: '#d8d8d8',
        flex: 'none',
      }}
    >
      <Box
        ref={state.areaRef}
        data-protein-viewer
        sx={{ position: 'absolute', inset: 0, visibility: drawing ? 'visible' : 'hidden' }}
      />
      {!shown && children}
      <Box sx={{ position: 'absolute', top: 4, right: 4, display: 'flex', gap: 0.5, zIndex: 1 }}>
        <Tooltip title={t('Download Screenshot')}>
          <span>
            <IconButton
              aria-label={t('Download Screenshot')}
              onClick={onScreenshot}
              disabled={!usable}
              sx={{ width: 40, height: 40 }}
            >
              <CameraAltOutlined />
            </IconButton>
          </span>
        </Tooltip>
        <Tooltip title={t('Reset Protein')}>
          <span>
            <IconButton
              aria-label={t('Reset Protein')}
              onClick={() => state.viewer?.resetView()}
              disabled={!usable}
              sx={{ width: 40, height: 40 }}
            >
              <RestartAlt />
            </IconButton>
          </span>
        </Tooltip>
      </Box>
    </Box>
  );
}
