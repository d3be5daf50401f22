// The structure viewer behind the page: one viewer instance drawing into a
// canvas inside the page's viewer area, and every operation the page and its
// style controls perform on it. This is the only module that imports the
// viewer library, so the library stays in this page's chunk.

import { GeometryControls } from 'molstar/lib/extensions/geo-export/controls';
import { Camera } from 'molstar/lib/mol-canvas3d/camera';
import type { ImagePass } from 'molstar/lib/mol-canvas3d/passes/image';
import { JitterVectors } from 'molstar/lib/mol-canvas3d/passes/multi-sample';
import type { WebGLContext } from 'molstar/lib/mol-gl/webgl/context';
import { StructureRepresentationPresetProvider } from 'molstar/lib/mol-plugin-state/builder/structure/representation-preset';
import { StructureSelectionQueries } from 'molstar/lib/mol-plugin-state/helpers/structure-selection-query';
import { StructureComponentManager } from 'molstar/lib/mol-plugin-state/manager/structure/component';
import type {
  StructureComponentRef,
  StructureRef,
} from 'molstar/lib/mol-plugin-state/manager/structure/hierarchy-state';
import { Structure } from 'molstar/lib/mol-model/structure';
import { MolScriptBuilder as MS } from 'molstar/lib/mol-script/language/builder';
import type { Expression } from 'molstar/lib/mol-script/language/expression';
import { setSubtreeVisibility } from 'molstar/lib/mol-plugin/behavior/static/state';
import { MmcifFormat } from 'molstar/lib/mol-model-formats/structure/mmcif';
import { PluginStateObject } from 'molstar/lib/mol-plugin-state/objects';
import { PluginCommands } from 'molstar/lib/mol-plugin/commands';
import { PluginConfig } from 'molstar/lib/mol-plugin/config';
import { PluginContext } from 'molstar/lib/mol-plugin/context';
import { SyncRuntimeContext } from 'molstar/lib/mol-task/execution/synchronous';
import { DefaultPluginSpec } from 'molstar/lib/mol-plugin/spec';
import { StateSelection } from 'molstar/lib/mol-state';
import { Color } from 'molstar/lib/mol-util/color';
import { Vec3 } from 'molstar/lib/mol-math/linear-algebra';
import { ParamDefinition as PD } from 'molstar/lib/mol-util/param-definition';
import { logError } from '../../host';
import { alphaBounds, figureSize, framedCamera, onBackground, type CameraPose, type FigureSettings } from './figure';
import { drawPicture, nextTask, type PictureOptions, type Pixels, type SampleSource } from './picture';
import { screenshotResolution, ULTRA_HD, type PictureResolution } from './screenshot';
import type { StructureFormat } from './sources';
import type {
  ColorTheme,
  Emphasis,
  EmphasisStyling,
  EmphasisTarget,
  EntryContents,
  OutlineSetting,
  RepresentationChoice,
  RepresentationType,
  StructurePart,
  StructureStyling,
} from './styleConstants';
import { DEFAULT_COLOR_THEME, DEFAULT_REPRESENTATION, TYPE_PARAMS, emphasisText, partTheme } from './styleConstants';

export const BACKGROUND = 0xd8d8d8;
const WATER_NAMES = new Set(['HOH', 'WAT', 'DOD', 'H2O']);
const RESET_VIEW_MS = 500;
const OUTLINE_THRESHOLD = 0.33;
const NO_ENTRY_NAME = 'lumora-model';

/** What a loaded entry is: its ID and title as the file states them, and its size. */
export interface StructureSummary {
  entryId: string;
  /** Empty when the file has none. */
  title: string;
  chains: number;
  residues: number;
  atoms: number;
}

function dataUrlBytes(url: string): Uint8Array {
  const comma = url.indexOf(',');
  const binary = atob(url.slice(comma + 1));
  const bytes = new Uint8Array(binary.length);
  for (let i = 0; i < binary.length; i++) bytes[i] = binary.charCodeAt(i);
  return bytes;
}

/** Resolves at the next frame the viewer draws. */
function nextDraw(plugin: PluginContext): Promise<void> {
  const canvas = plugin.canvas3d;
  if (!canvas) return Promise.resolve();
  return new Promise((resolve) => {
    let first = true;
    const sub = canvas.didDraw.subscribe(() => {
      // The subject replays the last draw on subscription; wait for a new one.
      if (first) {
        first = false;
        return;
      }
      sub.unsubscribe();
      resolve();
    });
    canvas.requestDraw();
  });
}

/** Rows put into the encoding canvas per piece of work. */
const PUT_ROWS = 270;

/** The pixels as PNG, encoded by the webview away from the page's frames. */
async function encodePng(pixels: Pixels, signal: AbortSignal | undefined): Promise<Uint8Array> {
  const canvas = document.createElement('canvas');
  canvas.width = pixels.width;
  canvas.height = pixels.height;
  const context = canvas.getContext('2d');
  if (!context) throw new Error('no 2D canvas to encode the picture');
  const image = new ImageData(pixels.data, pixels.width, pixels.height);
  for (let y = 0; y < pixels.height; y += PUT_ROWS) {
    context.putImageData(image, 0, 0, 0, y, pixels.width, Math.min(PUT_ROWS, pixels.height - y));
    await nextTask();
    signal?.throwIfAborted();
  }
  const blob = await new Promise<Blob | null>((resolve) => canvas.toBlob(resolve, 'image/png'));
  if (!blob) throw new Error('the picture could not be encoded');
  return new Uint8Array(await blob.arrayBuffer());
}

/** How often a draw on the renderer is looked at, to see whether it has finished. */
const FENCE_POLL_MS = 8;

/**
 * Resolves once the renderer has finished what it was given. The library's
 * own wait looks again at every turn of the event loop, which keeps a core
 * busy that a software renderer would draw with; this looks a few times per
 * frame.
 */
async function rendererDone(webgl: WebGLContext): Promise<void> {
  const sync = webgl.getFenceSync();
  if (!sync) {
    webgl.waitForGpuCommandsCompleteSync();
    return;
  }
  while (!webgl.checkSyncStatus(sync)) await new Promise((resolve) => setTimeout(resolve, FENCE_POLL_MS));
}

/** How a large picture is drawn; the page uses the defaults, tests and diagnostics vary them. */
export interface LargePictureOptions extends PictureOptions {
  size?: { width: number; height: number };
  /** Framed on what is drawn, with a margin, rather than the view as it is. */
  frame?: boolean;
}

/** The longer side of the picture drawn to find what a framed picture holds. */
const PROBE_SIDE = 480;
/** Probes made to frame a picture. */
const FRAMING_ROUNDS = 2;

/** The size of the draw that sets the picture's passes up. */
const WARM_UP = { width: 64, height: 36 };

/** The image pass's own camera, which its draws copy the view into and keep the view offset of. */
function passCamera(pass: ImagePass): Camera {
  const camera = (pass as unknown as { _camera?: Camera })._camera;
  if (!camera?.viewOffset) throw new Error('the image pass has no camera of its own');
  return camera;
}

/** The parts each structure is built of, the polymer's first. */
const PARTS: readonly StructurePart[] = [
  'polymer',
  'coarse',
  'ligand',
  'non-standard',
  'branched',
  'ion',
  'lipid',
  'water',
];

const PART_QUERIES: Record<StructurePart, { expression: Expression }> = {
  polymer: StructureSelectionQueries.polymer,
  coarse: StructureSelectionQueries.coarse,
  ligand: StructureSelectionQueries.ligand,
  'non-standard': StructureSelectionQueries.nonStandardPolymer,
  branched: StructureSelectionQueries.branched,
  ion: StructureSelectionQueries.ion,
  lipid: StructureSelectionQueries.lipid,
  water: StructureSelectionQueries.water,
};

/** Component labels, as the viewer's own presets name them. */
const PART_LABELS: Record<StructurePart, string> = {
  polymer: 'Polymer',
  coarse: 'Coarse',
  ligand: 'Ligand',
  'non-standard': 'Non-standard',
  branched: 'Carbohydrate',
  ion: 'Ion',
  lipid: 'Lipid',
  water: 'Water',
};

const PART_TAG = 'lumora-part-';
const EMPHASIS_TAG = 'lumora-emphasis';
/** The emphasis component's label starts so; the picked part's text follows. */
export const EMPHASIS_LABEL = 'Emphasis: ';
/** The label's letters, in the structure's units (about an amino acid's size). */
const LABEL_SIZE = 3;
/** How far the label stands in front of the picked part's centre, in the same units. */
const LABEL_IN_FRONT = 10;

/** Which part a component is: by our tag, or by the static type a preset built it from. */
function partOf(component: StructureComponentRef | undefined): StructurePart | null {
  const transform = component?.cell.transform;
  const tags = transform?.tags ?? [];
  if (tags.includes(EMPHASIS_TAG)) return null;
  const tagged = tags.find((t) => t.startsWith(PART_TAG));
  if (tagged) return tagged.slice(PART_TAG.length) as StructurePart;
  const type = (transform?.params as { type?: { name?: string; params?: unknown } } | undefined)?.type;
  if (type?.name === 'static' && (PARTS as readonly unknown[]).includes(type.params))
    return type.params as StructurePart;
  // Anything else (a small molecule's whole structure, say) is painted as the polymer is.
  return 'polymer';
}

/** The atoms of a picked part. */
function emphasisExpression(target: EmphasisTarget): Expression {
  const P = MS.struct.atomProperty.macromolecular;
  switch (target.kind) {
    case 'chain':
      return MS.struct.generator.atomGroups({ 'chain-test': MS.core.rel.eq([P.auth_asym_id(), target.chain]) });
    case 'ligand':
      return MS.struct.generator.atomGroups({
        'entity-test': MS.core.rel.neq([MS.ammp('entityType'), 'polymer']),
        'residue-test': MS.core.rel.eq([P.label_comp_id(), target.compId]),
      });
    case 'residues':
      return MS.struct.generator.atomGroups({
        'chain-test': MS.core.rel.eq([P.auth_asym_id(), target.chain]),
        'residue-test': MS.core.rel.inRange([P.auth_seq_id(), target.from, target.to]),
      });
  }
}

/**
 * The picked part is drawn at the viewer's own sizes (a whole structure's
 * spacefill is thinned out, which would make a ligand's atoms specks).
 */
const EMPHASIS_PARAMS = {
  ignoreHydrogens: true,
  quality: 'high' as const,
  material: { roughness: 0.2, metalness: 0, bumpiness: 0 },
};

/** The parameters a representation type is drawn with, over the viewer's defaults. */
function representationParams(type: RepresentationType): Record<string, unknown> {
  const { material, ...rest } = TYPE_PARAMS[type];
  return { ...rest, ...(material ? { material: { bumpiness: 0, ...material } } : {}) };
}

export class ProteinViewer implements StructureStyling, EmphasisStyling {
  private home: Camera.Snapshot | null = null;
  // Large pictures one after another: they share the viewer's image pass.
  private pictureWork: Promise<unknown> = Promise.resolve();
  private disposed = false;
  private styleWork: Promise<unknown> = Promise.resolve();
  // The colour last applied here: representation work queued before the
  // colour control's announcement came back still paints with it.
  private chosenColor: ColorTheme | null = null;
  // The scene as chosen: kept from one entry to the next, except the
  // picked part, which belongs to its entry. Null before any choice.
  private representation: RepresentationChoice | null = null;
  private waterShown = false;
  private emphasis: Emphasis | null = null;
  private labelRefs: string[] = [];

  private constructor(
    readonly plugin: PluginContext,
    private readonly target: HTMLElement,
  ) {}

  /** A viewer without its own user interface, drawing into a canvas inside `target`, axes off. */
  static async create(target: HTMLElement): Promise<ProteinViewer> {
    const setup = DefaultPluginSpec();
    setup.config = [
      ...(setup.config ?? []),
      // Software renderers and remote desktops report a "major performance
      // caveat"; the structures here are small enough to draw anyway.
      [PluginConfig.General.AllowMajorPerformanceCaveat, true],
    ];
    const plugin = new PluginContext(setup);
    try {
      await plugin.init();
      if (!(await plugin.mountAsync(target))) throw new Error('the viewer could not start WebGL');
      plugin.canvas3d?.setProps({ camera: { helper: { axes: { name: 'off', params: {} } } } });
    } catch (err) {
      plugin.dispose();
      throw err;
    }
    return new ProteinViewer(plugin, target);
  }

  /**
   * A viewer that builds its scene without drawing it (no canvas, no
   * pictures): for looking at what a structure is built into.
   */
  static async withoutCanvas(): Promise<ProteinViewer> {
    const plugin = new PluginContext(DefaultPluginSpec());
    await plugin.init();
    return new ProteinViewer(plugin, document.createElement('div'));
  }

  /** Removes the state tree and drops the instance. */
  dispose(): void {
    if (this.disposed) return;
    this.disposed = true;
    this.plugin.dispose();
  }

  // ---- loading ------------------------------------------------------------------

  /**
   * Clears the viewer and shows `data` (a downloaded or local file's text):
   * a hidden data node, parsed as `format`, with the default hierarchy preset
   * (which builds the model, the structure and its representations), water
   * hidden. The background is set whatever happens.
   */
  load(data: string, format: StructureFormat, label: string): Promise<void> {
    // Style work still running for the previous structure ends first.
    return this.inOrder(() => this.loadNow(data, format, label));
  }

  private async loadNow(data: string, format: StructureFormat, label: string): Promise<void> {
    const plugin = this.plugin;
    this.home = null;
    this.emphasis = null;
    this.labelRefs = [];
    try {
      await plugin.clear();
      const raw = await plugin.builders.data.rawData({ data, label }, { state: { isGhost: true } });
      const trajectory = await plugin.builders.structure.parseTrajectory(raw, format);
      await plugin.builders.structure.hierarchy.applyPreset(trajectory, 'default');
      if (plugin.managers.structure.hierarchy.current.structures.length === 0)
        throw new Error('the file holds no structure');
      // Another entry keeps the style chosen for the last one.
      if (this.representation !== null) await this.build(this.chosenColor ?? DEFAULT_COLOR_THEME, false);
      else this.showWater();
    } finally {
      this.setBackground();
    }
  }

  private setBackground(): void {
    this.plugin.canvas3d?.setProps({ renderer: { backgroundColor: Color(BACKGROUND) } });
  }

  /** Turns the camera to the standard axes at once and keeps that view as the home view. */
  async settleHomeView(): Promise<void> {
    const canvas = this.plugin.canvas3d;
    if (!canvas) return;
    // Commit synchronously so the first camera fit and the reset below are
    // applied now, not at the next frame.
    canvas.commit(true);
    await PluginCommands.Camera.ResetAxes(this.plugin, { durationMs: 0 });
    canvas.commit(true);
    this.home = canvas.camera.getSnapshot();
  }

  /** Resolves once the viewer has drawn a frame after this call. */
  firstFrame(): Promise<void> {
    return nextDraw(this.plugin);
  }

  /** Animates back to the home view. */
  resetView(): void {
    if (!this.home) return;
    // The viewer may be closing (the user left the page) while the camera moves.
    PluginCommands.Camera.SetSnapshot(this.plugin, { snapshot: this.home, durationMs: RESET_VIEW_MS }).catch(
      (err: unknown) => logError('protein', 'resetting the view failed', err),
    );
  }

  /** The distinct entry IDs of the loaded models in upper case, joined by "-". */
  fileNamePart(): string {
    const models = this.plugin.state.data
      .select(StateSelection.Generators.rootsOfType(PluginStateObject.Molecule.Model))
      .map((cell) => cell.obj?.data.entryId.toUpperCase())
      .filter((id): id is string => !!id);
    return [...new Set(models)].join('-') || NO_ENTRY_NAME;
  }

  /** The first loaded structure's entry ID, title and counts; null when nothing is loaded. */
  summary(): StructureSummary | null {
    const structure = this.plugin.managers.structure.hierarchy.current.structures[0]?.cell.obj?.data;
    const model = structure?.models[0];
    if (!model) return null;
    const source = model.sourceData;
    const title = MmcifFormat.is(source) ? source.data.db.struct.title.value(0).trim() : '';
    const h = model.atomicHierarchy;
    return {
      entryId: model.entryId,
      title,
      chains: h.chains._rowCount,
      residues: h.residues._rowCount,
      atoms: h.atoms._rowCount,
    };
  }

  // ---- pictures and models ----------------------------------------------------------

  /**
   * A PNG of the scene: the viewer's own size with its background, or
   * 3840 x 2160 without. The large one is drawn a sample at a time, reports
   * its progress and stops when `options.signal` aborts.
   */
  async picture(
    resolution: PictureResolution,
    transparent: boolean,
    options: PictureOptions = {},
  ): Promise<Uint8Array> {
    const helper = this.plugin.helpers.viewportScreenshot;
    if (!helper) throw new Error('the viewer has no picture facility');
    if (resolution === 'ultra-hd') return this.largePicture(transparent, options);
    const logical = { width: this.target.clientWidth || 500, height: this.target.clientHeight || 500 };
    helper.behaviors.values.next({
      ...helper.values,
      resolution: screenshotResolution(resolution, logical),
      format: { name: 'png', params: {} },
      transparent,
    });
    return dataUrlBytes(await helper.getImageDataUri());
  }

  /**
   * The slide picture: `figure`'s size, framed on what is drawn with a
   * margin, on its background or transparent; drawn a sample at a time,
   * with its progress, stopping when `options.signal` aborts.
   */
  slidePicture(figure: FigureSettings, options: PictureOptions = {}): Promise<Uint8Array> {
    return this.oneAtATime(async () => {
      const size = figureSize(figure.shape, figure.scale);
      const { pixels, samples } = await this.largePixels(true, { ...options, size, frame: true });
      if (figure.background !== null) onBackground(pixels, figure.background);
      const png = await encodePng(pixels, options.signal);
      options.signal?.throwIfAborted();
      options.onProgress?.({ done: samples + 1, total: samples + 1 });
      return png;
    });
  }

  private largePicture(transparent: boolean, options: PictureOptions): Promise<Uint8Array> {
    return this.oneAtATime(async () => {
      const pixels = await this.largePixels(transparent, options);
      const total = pixels.samples + 1;
      const png = await encodePng(pixels.pixels, options.signal);
      options.signal?.throwIfAborted();
      options.onProgress?.({ done: total, total });
      return png;
    });
  }

  private oneAtATime<T>(task: () => Promise<T>): Promise<T> {
    const run = this.pictureWork.then(task);
    this.pictureWork = run.catch(() => undefined);
    return run;
  }

  /**
   * The large picture's pixels at `options.size`, for tests and diagnostics:
   * drawing with and without cutting the draws into pieces gives the same.
   */
  largePicturePixels(transparent: boolean, options: LargePictureOptions = {}): Promise<Pixels> {
    return this.oneAtATime(async () => (await this.largePixels(transparent, options)).pixels);
  }

  /**
   * The picture the viewer's own facility makes at 3840 x 2160 (its image
   * pass, with its sampling, occlusion and outline), but with the samples
   * drawn and added here one at a time.
   */
  private async largePixels(
    transparent: boolean,
    options: LargePictureOptions,
  ): Promise<{ pixels: Pixels; samples: number }> {
    const plugin = this.plugin;
    const canvas = plugin.canvas3d;
    const helper = plugin.helpers.viewportScreenshot;
    if (!canvas || !helper) throw new Error('the viewer has no picture facility');
    options.signal?.throwIfAborted();
    const { width, height } = options.size ?? ULTRA_HD;
    helper.behaviors.values.next({
      ...helper.values,
      resolution: options.size
        ? { name: 'custom', params: { width, height } }
        : screenshotResolution('ultra-hd', ULTRA_HD),
      format: { name: 'png', params: {} },
      transparent,
    });
    // The pass the facility would use, set up as it sets it up; each draw
    // here is one sample, so its own sampling is off meanwhile.
    const pass = helper.imagePass;
    const multiSample = pass.props.multiSample;
    const jitter = JitterVectors[Math.max(0, Math.min(multiSample.sampleLevel, JitterVectors.length - 1))] ?? [[0, 0]];
    const camera = passCamera(pass);
    const webgl = canvas.webgl;
    const source: SampleSource = {
      width,
      height,
      samples: multiSample.mode === 'off' ? 1 : jitter.length,
      async draw(index) {
        const [dx = 0, dy = 0] = multiSample.mode === 'off' ? [0, 0] : (jitter[index] ?? [0, 0]);
        camera.viewOffset.enabled = true;
        Camera.setViewOffset(camera.viewOffset, width, height, dx, dy, width, height);
        await pass.render(SyncRuntimeContext);
        await rendererDone(webgl);
      },
      read(y, rows, into) {
        pass.colorTarget.bind();
        webgl.readPixels(0, y, width, rows, into);
      },
    };

    // The view stays as it is while the picture is drawn, as with the facility.
    const view = canvas.camera.getSnapshot();
    plugin.animationLoop.stop({ noDraw: true });
    try {
      pass.setProps({ multiSample: { ...multiSample, mode: 'off' } });
      if (options.frame) {
        // Twice: the second probe, from the moved camera, corrects what
        // perspective made of the first move.
        for (let round = 0; round < FRAMING_ROUNDS; round++) {
          const framed = await this.probeFrame(pass, camera, webgl, { width, height }, options.signal);
          if (!framed) break;
          canvas.camera.setState(framed, 0);
        }
      } else {
        await this.passReady(pass, camera, webgl, options.signal);
      }
      pass.setSize(width, height);
      await pass.updateBackground();
      // The new full-size targets are made on the renderer before the first
      // sample, whose draws would otherwise queue behind them.
      await rendererDone(webgl);
      options.signal?.throwIfAborted();
      const total = source.samples + 1;
      const pixels = await drawPicture(source, {
        ...options,
        onProgress: (p) => options.onProgress?.({ done: p.done, total }),
      });
      return { pixels, samples: source.samples };
    } finally {
      // The viewer's view as it was before the picture was framed.
      canvas.camera.setState(view, 0);
      camera.viewOffset.enabled = false;
      pass.setProps({ multiSample });
      // Leaving the page cancels the picture and closes the viewer.
      if (!this.disposed) plugin.animationLoop.start({ immediate: true });
    }
  }

  /**
   * Builds the programs the pass draws with before the picture: a draw at a
   * tiny size with the picture's settings. The pass makes some of its
   * programs while it draws and checks them synchronously, and that check
   * waits on the main thread for everything queued before it; at 3840 x 2160
   * on a software renderer that is seconds of full-size drawing. Here it
   * waits only for the programs themselves and a tiny draw. The first
   * sample then also draws with every pass set up, like the ones after it.
   */
  private async passReady(
    pass: ImagePass,
    camera: Camera,
    webgl: WebGLContext,
    signal: AbortSignal | undefined,
  ): Promise<void> {
    const { width, height } = WARM_UP;
    pass.setSize(width, height);
    camera.viewOffset.enabled = true;
    Camera.setViewOffset(camera.viewOffset, width, height, 0, 0, width, height);
    await pass.render(SyncRuntimeContext);
    await rendererDone(webgl);
    signal?.throwIfAborted();
  }

  /**
   * Draws the view once, small and transparent, to see where the structure
   * lies in it, and returns the camera that frames it in a picture of
   * `size` with the margin; null when nothing is drawn. Like the warm-up
   * draw, it also builds the programs the pass draws with. (Framing by
   * enlarging the view offset instead would be exact, but the viewer's
   * sphere impostors vanish in an enlarged offset view.)
   */
  private async probeFrame(
    pass: ImagePass,
    camera: Camera,
    webgl: WebGLContext,
    size: { width: number; height: number },
    signal: AbortSignal | undefined,
  ): Promise<Camera.Snapshot | null> {
    const canvas = this.plugin.canvas3d;
    if (!canvas) return null;
    const shrink = Math.max(1, Math.max(size.width, size.height) / PROBE_SIDE);
    const probe = {
      width: Math.max(1, Math.round(size.width / shrink)),
      height: Math.max(1, Math.round(size.height / shrink)),
    };
    pass.setSize(probe.width, probe.height);
    camera.viewOffset.enabled = true;
    Camera.setViewOffset(camera.viewOffset, probe.width, probe.height, 0, 0, probe.width, probe.height);
    await pass.render(SyncRuntimeContext);
    await rendererDone(webgl);
    signal?.throwIfAborted();
    const data = new Uint8Array(probe.width * probe.height * 4);
    pass.colorTarget.bind();
    webgl.readPixels(0, 0, probe.width, probe.height, data);
    const bounds = alphaBounds(data, probe.width, probe.height, true);
    if (!bounds) return null;
    const state = canvas.camera.getSnapshot();
    const pose: CameraPose = {
      position: [...state.position] as CameraPose['position'],
      target: [...state.target] as CameraPose['target'],
      up: [...state.up] as CameraPose['up'],
      fov: state.fov,
    };
    const framed = framedCamera(pose, bounds, probe, size);
    return {
      ...state,
      position: Vec3.create(...framed.position),
      target: Vec3.create(...framed.target),
    };
  }

  /** The geometry of everything drawn, as GLB, bounded by the visible scene. */
  async glb(): Promise<Uint8Array> {
    const controls = new GeometryControls(this.plugin);
    try {
      controls.behaviors.params.next({ format: 'glb' });
      const { blob } = await controls.exportGeometry();
      return new Uint8Array(await blob.arrayBuffer());
    } finally {
      controls.dispose();
    }
  }

  // ---- style ---------------------------------------------------------------------

  /** Every component group of every structure. */
  private groups(): StructureComponentRef[][] {
    return this.plugin.managers.structure.hierarchy.currentComponentGroups;
  }

  /**
   * Runs style work one task after another, in the order it was asked for:
   * a colour chosen while a representation is being rebuilt is applied to
   * the rebuilt one, not to the representations it replaces.
   */
  private inOrder<T>(task: () => Promise<T>): Promise<T> {
    const run = this.styleWork.then(task, task);
    this.styleWork = run.catch(() => undefined);
    return run;
  }

  setColorTheme(theme: string): Promise<boolean> {
    return this.inOrder(async () => {
      if (this.groups().length === 0) return false;
      const color = { color: theme, colorParams: {} };
      await this.paint(color);
      this.chosenColor = color;
      return true;
    });
  }

  /** Paints each part with what the theme means for it; the emphasis keeps its own colour. */
  private async paint(color: ColorTheme): Promise<void> {
    const manager = this.plugin.managers.structure.component;
    for (const group of this.groups()) {
      const part = partOf(group[0]);
      if (!part) continue;
      await manager.updateRepresentationsTheme(group, {
        color: partTheme(part, color.color) as never,
        colorParams: color.colorParams as never,
      });
    }
  }

  setOutline(outline: OutlineSetting): void {
    const canvas = this.plugin.canvas3d;
    if (!canvas) return;
    const current = canvas.props.postprocessing.outline;
    if (!outline.on) {
      canvas.setProps({ postprocessing: { outline: { name: 'off', params: current.params } } });
      return;
    }
    canvas.setProps({
      postprocessing: {
        outline: {
          name: 'on',
          params: {
            ...current.params,
            scale: outline.scale,
            color: Color(outline.color),
            threshold: OUTLINE_THRESHOLD,
            includeTransparent: true,
          },
        },
      },
    });
  }

  applyDefaultRepresentation(color: ColorTheme): Promise<void> {
    return this.inOrder(async () => {
      this.representation = DEFAULT_REPRESENTATION;
      await this.build(this.chosenColor ?? color);
    });
  }

  applyCustomRepresentation(type: RepresentationType, color: ColorTheme): Promise<void> {
    return this.inOrder(async () => {
      this.representation = type;
      await this.build(this.chosenColor ?? color);
    });
  }

  setWater(shown: boolean): Promise<void> {
    return this.inOrder(async () => {
      this.waterShown = shown;
      this.showWater();
    });
  }

  setEmphasis(emphasis: Emphasis | null): Promise<boolean> {
    return this.inOrder(async () => {
      const before = this.emphasis;
      this.emphasis = emphasis;
      const drawn = await this.build(this.chosenColor ?? DEFAULT_COLOR_THEME, false);
      if (emphasis && !drawn) {
        // Nothing of the entry is picked: the scene goes back to what it was.
        this.emphasis = before;
        await this.build(this.chosenColor ?? DEFAULT_COLOR_THEME, false);
      }
      return emphasis === null || drawn;
    });
  }

  /** The chains (with their polymer lengths) and ligands of the first structure. */
  contents(): EntryContents {
    const structure = this.plugin.managers.structure.hierarchy.current.structures[0]?.cell.obj?.data;
    const model = structure?.models[0];
    if (!model) return { chains: [], ligands: [] };
    const h = model.atomicHierarchy;
    const chainResidues = new Map<string, number>();
    const ligands = new Map<string, string>();
    const residueOfAtom = h.residueAtomSegments.index;
    const chainStarts = h.chainAtomSegments.offsets;
    const residueStarts = h.residueAtomSegments.offsets;
    for (let c = 0; c < h.chains._rowCount; c++) {
      const entity = model.entities.getEntityIndex(h.chains.label_entity_id.value(c));
      const type = model.entities.data.type.value(entity);
      const id = h.chains.auth_asym_id.value(c);
      const first = residueOfAtom[chainStarts[c]!]!;
      const last = residueOfAtom[chainStarts[c + 1]! - 1]!;
      if (type === 'polymer') {
        chainResidues.set(id, (chainResidues.get(id) ?? 0) + last - first + 1);
        continue;
      }
      if (type === 'water') continue;
      for (let r = first; r <= last; r++) {
        const compId = h.atoms.label_comp_id.value(residueStarts[r]!);
        if (WATER_NAMES.has(compId) || ligands.has(compId)) continue;
        ligands.set(compId, model.properties.chemicalComponentMap.get(compId)?.name ?? '');
      }
    }
    return {
      chains: [...chainResidues].map(([id, residues]) => ({ id, residues })),
      ligands: [...ligands].map(([id, name]) => ({ id, name })),
    };
  }

  /**
   * Builds the scene: the polymer in the chosen representation (the
   * viewer's default preset for "default"), ligands, ions and other small
   * molecules as balls and sticks over it, water hidden unless asked, each
   * part painted with what the chosen colour means for it, and the picked
   * part (less of it in the rest) in its own representation and colour.
   * False when the picked part holds nothing.
   */
  private async build(color: ColorTheme, reframe = true): Promise<boolean> {
    const canvas = this.plugin.canvas3d;
    // The parts come and go one at a time; the viewer would frame whatever
    // is there at each step (the picked part alone, say) and leave the view
    // there. The view stays as it is until the scene is whole.
    const manualReset = canvas?.props.camera.manualReset ?? false;
    canvas?.setProps({ camera: { manualReset: true } });
    let drawn: boolean;
    try {
      drawn = await this.buildScene(color);
      canvas?.commit(true);
    } finally {
      canvas?.setProps({ camera: { manualReset } });
    }
    if (reframe) await PluginCommands.Camera.Reset(this.plugin, {});
    return drawn;
  }

  private async buildScene(color: ColorTheme): Promise<boolean> {
    const plugin = this.plugin;
    const structures = plugin.managers.structure.hierarchy.selection.structures;
    if (structures.length === 0) {
      console.log('No structures selected!');
      return false;
    }
    await this.dropLabels();
    const type = this.representation ?? DEFAULT_REPRESENTATION;
    const postprocessing = plugin.canvas3d?.props.postprocessing;
    if (type === DEFAULT_REPRESENTATION) {
      const presetId = plugin.config.get(PluginConfig.Structure.DefaultRepresentationPreset) || 'auto';
      const preset = plugin.builders.structure.representation.resolveProvider(presetId);
      await plugin.managers.structure.component.applyPreset(structures, preset);
      await plugin.managers.structure.component.setOptions({
        ...PD.getDefaultValues(StructureComponentManager.OptionsParams),
        ignoreLight: false,
      });
    } else {
      await Promise.all(structures.map((s) => this.buildParts(s, type)));
      plugin.canvas3d?.setProps({ cameraFog: { name: 'off', params: {} } });
    }
    this.showWater();
    await this.paint(color);
    let drawn = true;
    if (this.emphasis) {
      const emphasis = this.emphasis;
      const results = await Promise.all(structures.map((s) => this.buildEmphasis(s, emphasis)));
      drawn = results.some(Boolean);
    }
    // The outline survives the rebuild.
    if (postprocessing) plugin.canvas3d?.setProps({ postprocessing });
    return drawn;
  }

  /** The parts of one structure, with the polymer as `type`; what was there before goes. */
  private async buildParts(structure: StructureRef, type: RepresentationType): Promise<void> {
    const plugin = this.plugin;
    const remove = plugin.build();
    for (const component of structure.components) remove.delete(component.cell.transform.ref);
    await remove.commit();
    const { typeParams } = StructureRepresentationPresetProvider.reprBuilder(plugin, {});
    const picked = this.emphasis ? emphasisExpression(this.emphasis.target) : null;
    // A file of small molecules alone shows them in the chosen representation.
    let polymer = false;
    for (const part of PARTS) {
      const tags = [PART_TAG + part];
      const component = picked
        ? await plugin.builders.structure.tryCreateComponentFromExpression(
            structure.cell,
            MS.struct.modifier.exceptBy({ 0: PART_QUERIES[part].expression, by: picked }),
            `lumora-${part}`,
            { label: PART_LABELS[part], tags },
          )
        : await plugin.builders.structure.tryCreateComponentStatic(structure.cell, part, {
            label: PART_LABELS[part],
            tags,
          });
      if (!component) continue;
      const main = part === 'polymer' || part === 'coarse';
      polymer ||= main;
      const drawnAs = main || !polymer ? type : 'ball-and-stick';
      await plugin.builders.structure.representation.addRepresentation(component, {
        type: drawnAs,
        typeParams: { ...typeParams, ...representationParams(drawnAs) },
      });
    }
  }

  /** The picked part of one structure in its own representation and colour, with its label. */
  private async buildEmphasis(structure: StructureRef, emphasis: Emphasis): Promise<boolean> {
    const plugin = this.plugin;
    const text = emphasisText(emphasis.target);
    const component = await plugin.builders.structure.tryCreateComponentFromExpression(
      structure.cell,
      emphasisExpression(emphasis.target),
      'lumora-emphasis',
      { label: EMPHASIS_LABEL + text, tags: [EMPHASIS_TAG] },
    );
    if (!component) return false;
    const { typeParams } = StructureRepresentationPresetProvider.reprBuilder(plugin, {});
    await plugin.builders.structure.representation.addRepresentation(component, {
      type: emphasis.representation,
      typeParams: { ...typeParams, ...EMPHASIS_PARAMS },
      color: 'uniform',
      colorParams: { value: Color(emphasis.color) } as never,
    });
    const picked = component.cell?.obj?.data;
    if (emphasis.label && picked) {
      const label = await plugin.managers.structure.measurement.addLabel(Structure.toStructureElementLoci(picked), {
        // One size whatever the part's size (the viewer would scale it by the
        // part's radius), put in front of the part so it is not hidden inside.
        labelParams: {
          customText: text,
          scaleByRadius: false,
          textSize: LABEL_SIZE,
          offsetZ: LABEL_IN_FRONT,
          borderWidth: 0.2,
        } as never,
      });
      if (label) this.labelRefs.push(label.selection.ref);
    }
    return true;
  }

  private async dropLabels(): Promise<void> {
    if (this.labelRefs.length === 0) return;
    const update = this.plugin.build();
    for (const ref of this.labelRefs.splice(0)) {
      if (this.plugin.state.data.cells.has(ref)) update.delete(ref);
    }
    await update.commit();
  }

  /** Water shown or hidden as asked, whichever way it was built. */
  private showWater(): void {
    for (const group of this.groups()) {
      const first = group[0];
      if (!first || partOf(first) !== 'water') continue;
      for (const component of group) {
        setSubtreeVisibility(this.plugin.state.data, component.cell.transform.ref, !this.waterShown);
      }
    }
  }

  // ---- inspection (tests and diagnostics) -----------------------------------------------

  /** What is on screen: one entry per component group, with its label, visibility and representations. */
  describe(): {
    label: string;
    part: StructurePart | null;
    visible: boolean;
    representations: { type: string; color: string }[];
  }[] {
    return this.plugin.managers.structure.hierarchy.currentComponentGroups.map((group) => {
      const first = group[0];
      return {
        label: first?.cell.obj?.label ?? '',
        part: partOf(first),
        visible: !first?.cell.state.isHidden,
        representations: (first?.representations ?? []).map((r) => {
          const params = r.cell.transform.params;
          return { type: params?.type.name ?? '', color: params?.colorTheme.name ?? '' };
        }),
      };
    });
  }

  /** The texts of the labels drawn on picked parts, and whether each is shown. */
  labels(): { text: string; visible: boolean }[] {
    return this.labelRefs.flatMap((ref) => {
      const selection = this.plugin.state.data.cells.get(ref);
      if (!selection) return [];
      const children = this.plugin.state.data.tree.children.get(ref).toArray();
      return children.map((child) => {
        const cell = this.plugin.state.data.cells.get(child);
        const params = cell?.transform.params as { customText?: string } | undefined;
        return { text: params?.customText ?? '', visible: !cell?.state.isHidden && !selection.state.isHidden };
      });
    });
  }

  /** The outline as the viewer has it now. */
  outline(): { on: boolean; scale: number; color: number } | null {
    const outline = this.plugin.canvas3d?.props.postprocessing.outline;
    if (!outline) return null;
    const params = outline.params as { scale?: number; color?: number };
    return { on: outline.name === 'on', scale: params.scale ?? 0, color: params.color ?? 0 };
  }
}
