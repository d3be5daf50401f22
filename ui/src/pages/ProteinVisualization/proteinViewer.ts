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
import { StructureComponentManager } from 'molstar/lib/mol-plugin-state/manager/structure/component';
import type { StructureComponentRef } from 'molstar/lib/mol-plugin-state/manager/structure/hierarchy-state';
import { MmcifFormat } from 'molstar/lib/mol-model-formats/structure/mmcif';
import { PluginStateObject } from 'molstar/lib/mol-plugin-state/objects';
import { PluginCommands } from 'molstar/lib/mol-plugin/commands';
import { PluginConfig } from 'molstar/lib/mol-plugin/config';
import { PluginContext } from 'molstar/lib/mol-plugin/context';
import { SyncRuntimeContext } from 'molstar/lib/mol-task/execution/synchronous';
import { DefaultPluginSpec } from 'molstar/lib/mol-plugin/spec';
import { StateSelection } from 'molstar/lib/mol-state';
import { Color } from 'molstar/lib/mol-util/color';
import { ParamDefinition as PD } from 'molstar/lib/mol-util/param-definition';
import { logError } from '../../host';
import { drawPicture, nextTask, type PictureOptions, type Pixels, type SampleSource } from './picture';
import { screenshotResolution, ULTRA_HD, type PictureResolution } from './screenshot';
import type { StructureFormat } from './sources';
import type { ColorTheme, OutlineSetting, RepresentationType, StructureStyling } from './styleConstants';
import { TYPE_PARAMS } from './styleConstants';

export const BACKGROUND = 0xd8d8d8;
const WATER_LABEL = 'Water';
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
}

/** The size of the draw that sets the picture's passes up. */
const WARM_UP = { width: 64, height: 36 };

/** The image pass's own camera, which its draws copy the view into and keep the view offset of. */
function passCamera(pass: ImagePass): Camera {
  const camera = (pass as unknown as { _camera?: Camera })._camera;
  if (!camera?.viewOffset) throw new Error('the image pass has no camera of its own');
  return camera;
}

export class ProteinViewer implements StructureStyling {
  private home: Camera.Snapshot | null = null;
  // Large pictures one after another: they share the viewer's image pass.
  private pictureWork: Promise<unknown> = Promise.resolve();
  private disposed = false;
  private styleWork: Promise<unknown> = Promise.resolve();
  // The colour last applied here: representation work queued before the
  // colour control's announcement came back still paints with it.
  private chosenColor: ColorTheme | null = null;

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
    this.chosenColor = null;
    try {
      await plugin.clear();
      const raw = await plugin.builders.data.rawData({ data, label }, { state: { isGhost: true } });
      const trajectory = await plugin.builders.structure.parseTrajectory(raw, format);
      await plugin.builders.structure.hierarchy.applyPreset(trajectory, 'default');
      if (plugin.managers.structure.hierarchy.current.structures.length === 0)
        throw new Error('the file holds no structure');
      this.hideWater();
    } finally {
      this.setBackground();
    }
  }

  private hideWater(): void {
    const manager = this.plugin.managers.structure;
    for (const group of manager.hierarchy.currentComponentGroups) {
      const component = group[0]?.representations[0]?.component;
      if (component?.cell.obj?.label === WATER_LABEL) manager.component.toggleVisibility(group);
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
    plugin.animationLoop.stop({ noDraw: true });
    try {
      pass.setProps({ multiSample: { ...multiSample, mode: 'off' } });
      await this.passReady(pass, camera, webgl, options.signal);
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

  private firstGroup(): StructureComponentRef[] | undefined {
    return this.plugin.managers.structure.hierarchy.currentComponentGroups[0];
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
      const group = this.firstGroup();
      if (!group) return false;
      const color = { color: theme, colorParams: {} };
      await this.paint(group, color);
      this.chosenColor = color;
      return true;
    });
  }

  private async paint(group: StructureComponentRef[], color: ColorTheme): Promise<void> {
    await this.plugin.managers.structure.component.updateRepresentationsTheme(group, {
      color: color.color as never,
      colorParams: color.colorParams as never,
    });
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
    return this.inOrder(() => this.defaultRepresentation(this.chosenColor ?? color));
  }

  applyCustomRepresentation(type: RepresentationType, color: ColorTheme): Promise<void> {
    return this.inOrder(() => this.customRepresentation(type, this.chosenColor ?? color));
  }

  private async defaultRepresentation(color: ColorTheme): Promise<void> {
    const plugin = this.plugin;
    const structures = plugin.managers.structure.hierarchy.selection.structures;
    const presetId = plugin.config.get(PluginConfig.Structure.DefaultRepresentationPreset) || 'auto';
    const preset = plugin.builders.structure.representation.resolveProvider(presetId);
    await plugin.managers.structure.component.applyPreset(structures, preset);
    await plugin.managers.structure.component.setOptions({
      ...PD.getDefaultValues(StructureComponentManager.OptionsParams),
      ignoreLight: false,
    });
    const group = this.firstGroup();
    if (color.color && group) await this.paint(group, color);
    await PluginCommands.Camera.Reset(plugin, {});
  }

  private async customRepresentation(type: RepresentationType, color: ColorTheme): Promise<void> {
    const plugin = this.plugin;
    const structures = plugin.managers.structure.hierarchy.selection.structures;
    if (structures.length === 0) {
      console.log('No structures selected!');
      return;
    }
    const canvas = plugin.canvas3d;
    const postprocessing = canvas?.props.postprocessing;
    const { typeParams } = StructureRepresentationPresetProvider.reprBuilder(plugin, {});

    await Promise.all(
      structures.map(async (structure) => {
        const component = await plugin.builders.structure.tryCreateComponentStatic(structure.cell, 'all');
        if (!component) {
          console.log('Failed to create structure component.');
          return;
        }
        const update = plugin.build();
        for (const other of structure.components) {
          if (other.cell.transform.ref !== component.ref) update.delete(other.cell.transform.ref);
        }
        // A component kept from an earlier run of this loses its old representations.
        const kept = structure.components.find((c) => c.cell.transform.ref === component.ref);
        for (const repr of kept?.representations ?? []) update.delete(repr.cell.transform.ref);
        await update.commit();
        const { material, ...rest } = TYPE_PARAMS[type];
        await plugin.builders.structure.representation.addRepresentation(component, {
          type,
          typeParams: {
            ...typeParams,
            ...rest,
            ...(material ? { material: { bumpiness: 0, ...material } } : {}),
          },
          color: color.color as never,
          colorParams: color.colorParams as never,
        });
      }),
    );

    if (canvas && postprocessing) {
      canvas.setProps({ postprocessing, cameraFog: { name: 'off', params: {} } });
    }
    await PluginCommands.Camera.Reset(plugin, {});
  }

  // ---- inspection (tests and diagnostics) -----------------------------------------------

  /** What is on screen: one entry per component group, with its label, visibility and representations. */
  describe(): { label: string; visible: boolean; representations: { type: string; color: string }[] }[] {
    return this.plugin.managers.structure.hierarchy.currentComponentGroups.map((group) => {
      const first = group[0];
      return {
        label: first?.cell.obj?.label ?? '',
        visible: !first?.cell.state.isHidden,
        representations: (first?.representations ?? []).map((r) => {
          const params = r.cell.transform.params;
          return { type: params?.type.name ?? '', color: params?.colorTheme.name ?? '' };
        }),
      };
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
