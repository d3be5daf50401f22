// The drawing canvas: the latest picture scaled to fit, the painted strokes
// above it, and the brush ring. The left button paints, the wheel zooms about
// the pointer, dragging with the wheel button pressed moves the view.
//
// Pointer handling is imperative on purpose: a stroke in progress and the
// view live in refs and are drawn straight into their Konva layers (one
// batched draw per frame), so painting on a big picture does not re-render
// React on every pointer move. Finished strokes go to the page's state.

import Box from '@mui/material/Box';
import type Konva from 'konva';
import { forwardRef, useEffect, useImperativeHandle, useRef } from 'react';
import { Circle, Group, Image as KonvaImage, Layer, Line, Stage } from 'react-konva';
import { clamp, fitRect, IDENTITY_VIEW, panBy, toContent, zoomAt, type Point, type Size, type View } from './geometry';
import { rasterizeMask } from './mask';
import { pixelsToPng, type DecodedPicture } from './picture';
import { STROKE_COLOUR, type Stroke } from './strokes';
import { PRIMARY_MAIN } from '../../utils/constants';

export interface EraseCanvasHandle {
  /** Resets the view to scale 1 without offset and returns the mask as a PNG data URL of the canvas size. */
  exportMask: () => string;
  /** The picture layer as currently shown, canvas size, JPEG at quality 0.15. */
  exportSmallCopy: () => string;
}

export interface EraseCanvasProps {
  picture: DecodedPicture;
  size: Size;
  strokes: readonly Stroke[];
  radius: number;
  /** No painting, zooming or panning (while an erase runs). */
  disabled: boolean;
  onStroke: (stroke: Stroke) => void;
}

const LEFT = 0;
const MIDDLE = 1;
const SMALL_COPY_QUALITY = 0.15;

type Gesture = { kind: 'paint'; pointerId: number; points: number[] } | { kind: 'pan'; pointerId: number; last: Point };

export const EraseCanvas = forwardRef<EraseCanvasHandle, EraseCanvasProps>(function EraseCanvas(
  { picture, size, strokes, radius, disabled, onStroke },
  ref,
) {
  const area = useRef<HTMLDivElement>(null);
  const stage = useRef<Konva.Stage>(null);
  const pictureLayer = useRef<Konva.Layer>(null);
  const liveLayer = useRef<Konva.Layer>(null);
  const liveLine = useRef<Konva.Line>(null);
  const ring = useRef<Konva.Circle>(null);
  const view = useRef<View>(IDENTITY_VIEW);
  const gesture = useRef<Gesture | null>(null);
  // Latest props for the native listeners, which are attached once.
  const latest = useRef({ size, radius, disabled, onStroke, strokes });
  latest.current = { size, radius, disabled, onStroke, strokes };

  const rect = fitRect(picture, size);

  useImperativeHandle(
    ref,
    () => ({
      exportMask: () => {
        applyView(IDENTITY_VIEW);
        const { size: s, strokes: all } = latest.current;
        return pixelsToPng(rasterizeMask(all, s, fitRect(picture, s)), s);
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
    const moveRing = (e: MouseEvent | null): void => {
      const r = ring.current;
      if (!r) return;
      if (!e) {
        r.visible(false);
      } else {
        const p = toContent(view.current, local(e));
        r.position(p);
        r.radius(latest.current.radius);
        r.visible(true);
      }
      drawLive();
    };

    const onPointerDown = (e: PointerEvent): void => {
      if (latest.current.disabled || gesture.current) return;
      if (e.button === LEFT) {
        const p = contentAt(e);
        // A click without movement still paints a dot.
        const points = [p.x, p.y, p.x + 0.01, p.y];
        gesture.current = { kind: 'paint', pointerId: e.pointerId, points };
        const line = liveLine.current;
        if (line) {
          line.points(points);
          line.strokeWidth(latest.current.radius * 2);
          line.visible(true);
        }
      } else if (e.button === MIDDLE) {
        gesture.current = { kind: 'pan', pointerId: e.pointerId, last: { x: e.clientX, y: e.clientY } };
      } else {
        return;
      }
      e.preventDefault();
      el.setPointerCapture(e.pointerId);
      moveRing(e);
    };

    const onPointerMove = (e: PointerEvent): void => {
      const g = gesture.current;
      if (g && g.pointerId === e.pointerId && g.kind === 'paint') {
        const events = typeof e.getCoalescedEvents === 'function' ? e.getCoalescedEvents() : [];
        for (const ev of events.length > 0 ? events : [e]) {
          const p = contentAt(ev);
          g.points.push(p.x, p.y);
        }
        liveLine.current?.points(g.points);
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
      gesture.current = null;
      if (el.hasPointerCapture(e.pointerId)) el.releasePointerCapture(e.pointerId);
      if (g.kind === 'paint') {
        const line = liveLine.current;
        line?.visible(false);
        line?.points([]);
        drawLive();
        latest.current.onStroke({ points: g.points, radius: latest.current.radius });
      }
    };

    const onWheel = (e: WheelEvent): void => {
      e.preventDefault();
      if (latest.current.disabled) return;
      applyView(zoomAt(view.current, local(e), e.deltaY));
      moveRing(e);
    };
    // Keeps the wheel button from starting the browser's own scrolling.
    const onMouseDown = (e: MouseEvent): void => {
      if (e.button === MIDDLE) e.preventDefault();
    };
    const onLeave = (): void => {
      if (!gesture.current) moveRing(null);
    };

    el.addEventListener('pointerdown', onPointerDown);
    el.addEventListener('pointermove', onPointerMove);
    el.addEventListener('pointerup', finish);
    el.addEventListener('pointercancel', finish);
    el.addEventListener('pointerleave', onLeave);
    el.addEventListener('wheel', onWheel, { passive: false });
    el.addEventListener('mousedown', onMouseDown);
    return () => {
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

  const clip = { clipX: rect.x, clipY: rect.y, clipWidth: rect.width, clipHeight: rect.height };
  return (
    <Box
      ref={area}
      data-canvas={`${size.width}x${size.height}`}
      data-strokes={strokes.length}
      sx={{ width: size.width, height: size.height, cursor: 'none', touchAction: 'none', userSelect: 'none' }}
    >
      <Stage ref={stage} width={size.width} height={size.height} listening={false}>
        <Layer ref={pictureLayer} listening={false}>
          <KonvaImage image={picture.display} x={rect.x} y={rect.y} width={rect.width} height={rect.height} />
        </Layer>
        <Layer listening={false}>
          <Group {...clip}>
            {strokes.map((s, i) => (
              <Line
                key={i}
                points={s.points}
                stroke={STROKE_COLOUR}
                strokeWidth={s.radius * 2}
                lineCap="round"
                lineJoin="round"
                perfectDrawEnabled={false}
              />
            ))}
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
