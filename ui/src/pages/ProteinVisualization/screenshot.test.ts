import { describe, expect, it } from 'vitest';
import { screenshotResolution, type PictureResolution } from './screenshot';

describe('screenshot resolution', () => {
  it.each<[PictureResolution, { width: number; height: number }, unknown]>([
    // The viewport picture is the viewer's logical size, never its device-pixel canvas.
    ['viewport', { width: 500, height: 500 }, { name: 'custom', params: { width: 500, height: 500 } }],
    ['viewport', { width: 499.6, height: 500.2 }, { name: 'custom', params: { width: 500, height: 500 } }],
    // The slide picture stays 3840 x 2160.
    ['ultra-hd', { width: 500, height: 500 }, { name: 'ultra-hd', params: {} }],
  ])('%s of a %j viewer asks for %j', (resolution, logical, expected) => {
    expect(screenshotResolution(resolution, logical)).toEqual(expected);
  });
});
