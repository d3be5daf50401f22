// The drawing canvas: the current picture scaled to fit, the marks above it,
// and the brush ring. The left button marks (brush, dragged rectangle or
// lasso outline, by mode), the wheel zooms about the pointer, dragging with
// the wheel button pressed moves the view. With the keyboard: the arrow keys
// move a cursor (Shift for bigger steps), Space puts the pen down or lifts it
// (brush), sets a corner (rectangle) or a point of the outline (lasso),
// Enter closes the outline, Escape drops the mark in progress.
//
// Pointer handling is imperative on purpose: a stroke in progress and the
// view live in refs and are drawn straight into their Konva layers (one
// batched draw per frame), so painting on a big picture does not re-render
// React on every pointer move. Finished marks go to the page's state.

import Box from '@mui/material/Box';
import type Konva from 'konva';
import { forwardRef, useEffect, useImperativeHandle, useRef } from 'react';
import { useTranslation } from 'react-i18next';
import { Circle, Group, Image as KonvaImage, Layer, Line, Stage } from 'react-konva';
import {
  clamp,
  fitRect,
  IDENTITY_VIEW,
  panBy,
  toContent,
  wheelPixels,
  zoomAt,
  type Point,
  type Size,
  type View,
} from './geometry';
import { anyMarked, rasterizeMask } from './mask';
import { pixelsToPng, type DecodedPicture } from './picture';
import { isRegion, rectangleRegion, regionArea, STROKE_COLOUR, type Mark, type MarkMode } from './strokes';
import { PRIMARY_MAIN } from '../../utils/constants';

/** The mask of an erase: a PNG data URL of the canvas size, and whether any pixel of it is marked. */
export interface ExportedMask {
  png: string;
  marked: boolean;
}

export interface EraseCanvasHandle {
  /** Resets the view to scale 1 without offset and returns the mask. */
  exportMask: () => ExportedMask;
  /** The picture layer as currently shown, canvas size, JPEG at quality 0.15. */
  exportSmallCopy: () => string;
}

export interface EraseCanvasProps {
  picture: DecodedPicture;
  size: Size;
  marks: readonly Mark[];
  mode: MarkMode;
  radius: number;
  /** Shown instead of the picture, without the marks, while the user compares. */
  compare: DecodedPicture | null;
  /** No marking, zooming or panning (while an erase runs). */
  disabled: boolean;
  onMark: (mark: Mark) => void;
}

const LEFT = 0;
const MIDDLE = 1;
const SMALL_COPY_QUALITY = 0.15;

/** Pointer id of a mark made with the keyboard. */
const KEYBOARD = -1;
const KEY_STEP = 2;
const BIG_KEY_STEP = 20;
/** A lasso takes a new point once the pointer has moved this far (content pixels). */
const LASSO_SPACING = 2;

type Gesture =
  | { kind: 'paint'; pointerId: number; points: number[] }
  | { kind: 'rect'; pointerId: number; from: Point; to: Point }
  | { kind: 'lasso'; pointerId: number; points: number[] }
  | { kind: 'pan'; pointerId: number; last: Point };

/** The mark a finished gesture leaves, or null when it marks nothing. */
function markOf(g: Gesture, radius: number): Mark | null {
  switch (g.kind) {
    case 'paint':
      return { points: g.points, radius };
    case 'rect': {
      const region = rectangleRegion(g.from.x, g.from.y, g.to.x, g.to.y);
      return regionArea(region.polygon) >= 1 ? region : null;
    }
    case 'lasso':
      return g.points.length >= 6 && regionArea(g.points) >= 1 ? { polygon: g.points } : null;
    case 'pan':
      return null;
  }
}

/** Points the live outline of a gesture shows. */
function livePoints(g: Gesture): number[] {
  if (g.kind === 'rect') return rectangleRegion(g.from.x, g.from.y, g.to.x, g.to.y).polygon;
  if (g.kind === 'paint' || g.kind === 'lasso') return g.points;
  return [];
}

export const EraseCanvas = forwardRef<EraseCanvasHandle, EraseCanvasProps>(function EraseCanvas(
  { picture, size, marks, mode, radius, compare, disabled, onMark },
  ref,
) {
  const { t } = useTranslation();
  const area = useRef<HTMLDivElement>(null);
  const stage = useRef<Konva.Stage>(null);
  const pictureLayer = useRef<Konva.Layer>(null);
  const liveLayer = useRef<Konva.Layer>(null);
  const liveLine = useRef<Konva.Line>(null);
  const liveRegion = useRef<Konva.Line>(null);
  const ring = useRef<Konva.Circle>(null);
  const view = useRef<View>(IDENTITY_VIEW);
  const gesture = useRef<Gesture | null>(null);
  // Where the keyboard cursor is, in content coordinates (null until a key moves it).
  const cursor = useRef<Point | null>(null);
  // Latest props for the native listeners, which are attached once.
  const latest = useRef({ size, radius, disabled, onMark, marks, mode });
  latest.current = { size, radius, disabled, onMark, marks, mode };

  const rect = fitRect(picture, size);

  useImperativeHandle(
    ref,
    () => ({
      exportMask: () => {
        applyView(IDENTITY_VIEW);
        const { size: s, marks: all } = latest.current;
        const rgba = rasterizeMask(all, s, fitRect(picture, s));
        return { png: pixelsToPng(rgba, s), marked: anyMarked(rgba) };
      },
      exportSmallCopy: () => {
        const layer = pictureLayer.current;
        if (!layer) throw new Error('the canvas is not ready');
        const s = latest.current.size;
        return layer.toDataURL({
          x: 0,
          y: 0,
          width: s.width,
          height: s.height,
          pixelRatio: 1,
          mimeType: 'image/jpeg',
          quality: SMALL_COPY_QUALITY,
        });
      },
    }),
    [picture],
  );

  function applyView(next: View): void {
    view.current = next;
    const s = stage.current;
    if (!s) return;
    s.scale({ x: next.scale, y: next.scale });
    s.position({ x: next.x, y: next.y });
    s.batchDraw();
  }

  // Native listeners on the canvas area; see the comment at the top.
  useEffect(() => {
    const el = area.current;
    if (!el) return;

    const local = (e: MouseEvent): Point => {
      const box = el.getBoundingClientRect();
      return { x: e.clientX - box.left, y: e.clientY - box.top };
    };
    // A pointer position in content coordinates, kept within the canvas.
    const contentAt = (e: MouseEvent): Point => {
      const p = toContent(view.current, local(e));
      const { width, height } = latest.current.size;
      return { x: clamp(p.x, 0, width), y: clamp(p.y, 0, height) };
    };
    const drawLive = (): void => {
      liveLayer.current?.batchDraw();
    };
    const moveRingTo = (p: Point | null): void => {
      const r = ring.current;
      if (!r) return;
      if (!p) {
        r.visible(false);
      } else {
        r.position(p);
        r.radius(latest.current.mode === 'brush' ? latest.current.radius : 3);
        r.visible(true);
      }
      drawLive();
    };
    const moveRing = (e: MouseEvent | null): void => moveRingTo(e ? toContent(view.current, local(e)) : null);
    // Draws the mark in progress: a brush line, or a filled outline.
    const showLive = (g: Gesture | null): void => {
      const line = liveLine.current;
      const region = liveRegion.current;
      const brush = g?.kind === 'paint';
      const outline = g?.kind === 'rect' || g?.kind === 'lasso';
      if (line) {
        line.visible(brush);
        line.points(brush ? livePoints(g) : []);
        line.strokeWidth(latest.current.radius * 2);
      }
      if (region) {
        region.visible(outline);
        region.points(outline ? livePoints(g) : []);
      }
      drawLive();
    };

    const begin = (pointerId: number, p: Point): void => {
      const mode = latest.current.mode;
      gesture.current =
        mode === 'rect'
          ? { kind: 'rect', pointerId, from: p, to: p }
          : mode === 'lasso'
            ? { kind: 'lasso', pointerId, points: [p.x, p.y] }
            : // A click without movement still paints a dot.
              { kind: 'paint', pointerId, points: [p.x, p.y, p.x + 0.01, p.y] };
      showLive(gesture.current);
    };
    const extend = (g: Gesture, p: Point, spaced: boolean): void => {
      if (g.kind === 'paint') g.points.push(p.x, p.y);
      else if (g.kind === 'rect') g.to = p;
      else if (g.kind === 'lasso') {
        const n = g.points.length;
        const dx = p.x - g.points[n - 2]!;
        const dy = p.y - g.points[n - 1]!;
        if (!spaced || dx * dx + dy * dy >= LASSO_SPACING * LASSO_SPACING) g.points.push(p.x, p.y);
      }
    };
    const end = (): void => {
      const g = gesture.current;
      gesture.current = null;
      showLive(null);
      const mark = g ? markOf(g, latest.current.radius) : null;
      if (mark) latest.current.onMark(mark);
    };
    const cancel = (): void => {
      gesture.current = null;
      showLive(null);
    };

    const onPointerDown = (e: PointerEvent): void => {
      if (latest.current.disabled || gesture.current) return;
      if (e.button === LEFT) {
        begin(e.pointerId, contentAt(e));
      } else if (e.button === MIDDLE) {
        gesture.current = { kind: 'pan', pointerId: e.pointerId, last: { x: e.clientX, y: e.clientY } };
      } else {
        return;
      }
      e.preventDefault();
      el.focus({ preventScroll: true });
      el.setPointerCapture(e.pointerId);
      moveRing(e);
    };

    const onPointerMove = (e: PointerEvent): void => {
      const g = gesture.current;
      if (g && g.pointerId === e.pointerId && g.kind !== 'pan') {
        const events = typeof e.getCoalescedEvents === 'function' ? e.getCoalescedEvents() : [];
        for (const ev of events.length > 0 ? events : [e]) extend(g, contentAt(ev), true);
        showLive(g);
      } else if (g && g.pointerId === e.pointerId && g.kind === 'pan') {
        const dx = e.clientX - g.last.x;
        const dy = e.clientY - g.last.y;
        g.last = { x: e.clientX, y: e.clientY };
        applyView(panBy(view.current, dx, dy));
      }
      moveRing(e);
    };

    const finish = (e: PointerEvent): void => {
      const g = gesture.current;
      if (!g || g.pointerId !== e.pointerId) return;
      if (el.hasPointerCapture(e.pointerId)) el.releasePointerCapture(e.pointerId);
      if (g.kind === 'pan') gesture.current = null;
      else end();
    };

    const onKeyDown = (e: KeyboardEvent): void => {
      if (latest.current.disabled || e.ctrlKey || e.metaKey || e.altKey) return;
      const g = gesture.current;
      if (g && g.pointerId !== KEYBOARD) return;
      const { width, height } = latest.current.size;
      const at = cursor.current ?? { x: width / 2, y: height / 2 };
      const step = e.shiftKey ? BIG_KEY_STEP : KEY_STEP;
      const moves: Record<string, [number, number]> = {
        ArrowLeft: [-step, 0],
        ArrowRight: [step, 0],
        ArrowUp: [0, -step],
        ArrowDown: [0, step],
      };
      const move = moves[e.key];
      if (move) {
        const next = { x: clamp(at.x + move[0], 0, width), y: clamp(at.y + move[1], 0, height) };
        cursor.current = next;
        if (g) {
          extend(g, next, false);
          showLive(g);
        }
        moveRingTo(next);
      } else if (e.key === ' ') {
        cursor.current = at;
        if (!g) begin(KEYBOARD, at);
        else if (g.kind === 'lasso') {
          extend(g, at, false);
          showLive(g);
        } else end();
        moveRingTo(at);
      } else if (e.key === 'Enter' && g) {
        end();
      } else if (e.key === 'Escape' && g) {
        cancel();
      } else {
        return;
      }
      e.preventDefault();
      e.stopPropagation();
    };

    const onWheel = (e: WheelEvent): void => {
      e.preventDefault();
      if (latest.current.disabled) return;
      const pixels = wheelPixels(e.deltaY, e.deltaMode, latest.current.size.height);
      applyView(zoomAt(view.current, local(e), pixels));
      moveRing(e);
    };
    // Keeps the wheel button from starting the browser's own scrolling.
    const onMouseDown = (e: MouseEvent): void => {
      if (e.button === MIDDLE) e.preventDefault();
    };
    const onLeave = (): void => {
      if (!gesture.current) moveRing(null);
    };
    const onBlur = (): void => {
      if (gesture.current?.pointerId === KEYBOARD) cancel();
    };

    el.addEventListener('pointerdown', onPointerDown);
    el.addEventListener('pointermove', onPointerMove);
    el.addEventListener('pointerup', finish);
    el.addEventListener('pointercancel', finish);
    el.addEventListener('pointerleave', onLeave);
    el.addEventListener('wheel', onWheel, { passive: false });
    el.addEventListener('mousedown', onMouseDown);
    el.addEventListener('keydown', onKeyDown);
    el.addEventListener('blur', onBlur);
    return () => {
      el.removeEventListener('keydown', onKeyDown);
      el.removeEventListener('blur', onBlur);
      el.removeEventListener('pointerdown', onPointerDown);
      el.removeEventListener('pointermove', onPointerMove);
      el.removeEventListener('pointerup', finish);
      el.removeEventListener('pointercancel', finish);
      el.removeEventListener('pointerleave', onLeave);
      el.removeEventListener('wheel', onWheel);
      el.removeEventListener('mousedown', onMouseDown);
    };
  }, []);

  // The ring follows the slider at once.
  useEffect(() => {
    const r = ring.current;
    if (!r) return;
    r.radius(radius);
    liveLayer.current?.batchDraw();
  }, [radius]);

  // A mode switch drops a mark in progress: it was begun as something else.
  useEffect(() => {
    gesture.current = null;
    liveLine.current?.visible(false);
    liveRegion.current?.visible(false);
    liveLayer.current?.batchDraw();
  }, [mode]);

  const shown = compare ?? picture;
  const shownRect = fitRect(shown, size);
  const clip = { clipX: rect.x, clipY: rect.y, clipWidth: rect.width, clipHeight: rect.height };
  return (
    <Box
      ref={area}
      tabIndex={0}
      role="application"
      aria-label={t('Picture to erase: arrow keys move, Space marks, Enter closes an outline, Escape drops it')}
      data-canvas={`${size.width}x${size.height}`}
      data-strokes={marks.length}
      data-mode={mode}
      data-comparing={compare ? '1' : '0'}
      sx={{
        width: size.width,
        height: size.height,
        cursor: mode === 'brush' ? 'none' : 'crosshair',
        touchAction: 'none',
        userSelect: 'none',
        outline: 'none',
        '&:focus-visible': { boxShadow: `0 0 0 2px ${PRIMARY_MAIN}` },
      }}
    >
      <Stage ref={stage} width={size.width} height={size.height} listening={false}>
        <Layer ref={pictureLayer} listening={false}>
          <KonvaImage
            image={shown.display}
            x={shownRect.x}
            y={shownRect.y}
            width={shownRect.width}
            height={shownRect.height}
          />
        </Layer>
        <Layer listening={false} visible={!compare}>
          <Group {...clip}>
            {marks.map((m, i) =>
              isRegion(m) ? (
                <Line key={i} points={m.polygon} closed fill={STROKE_COLOUR} perfectDrawEnabled={false} />
              ) : (
                <Line
                  key={i}
                  points={m.points}
                  stroke={STROKE_COLOUR}
                  strokeWidth={m.radius * 2}
                  lineCap="round"
                  lineJoin="round"
                  perfectDrawEnabled={false}
                />
              ),
            )}
          </Group>
        </Layer>
        <Layer ref={liveLayer} listening={false}>
          <Group {...clip}>
            <Line
              ref={liveLine}
              visible={false}
              stroke={STROKE_COLOUR}
              lineCap="round"
              lineJoin="round"
              perfectDrawEnabled={false}
            />
            <Line
              ref={liveRegion}
              visible={false}
              closed
              fill={STROKE_COLOUR}
              stroke={PRIMARY_MAIN}
              strokeWidth={1}
              strokeScaleEnabled={false}
              dash={[4, 4]}
              perfectDrawEnabled={false}
            />
          </Group>
          <Circle
            ref={ring}
            visible={false}
            radius={radius}
            stroke={PRIMARY_MAIN}
            strokeWidth={1}
            strokeScaleEnabled={false}
          />
        </Layer>
      </Stage>
    </Box>
  );
});
