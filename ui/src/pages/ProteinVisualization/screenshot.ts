// The picture sizes of the protein page's exports.

/** The size of the slide picture. */
export const ULTRA_HD = { width: 3840, height: 2160 } as const;

/** Screenshot sizes the page uses: the viewer's own size, or 3840 x 2160. */
export type PictureResolution = 'viewport' | 'ultra-hd';

/** The screenshot resolution the viewer is asked for: the viewport in logical pixels, or 3840 x 2160. */
export function screenshotResolution(
  resolution: PictureResolution,
  logical: { width: number; height: number },
): { name: 'custom'; params: { width: number; height: number } } | { name: 'ultra-hd'; params: object } {
  if (resolution === 'ultra-hd') return { name: 'ultra-hd', params: {} };
  // The viewer's own "viewport" size is its canvas in device pixels, which
  // grows with the display scale; the picture keeps the size the user sees.
  return { name: 'custom', params: { width: Math.round(logical.width), height: Math.round(logical.height) } };
}
