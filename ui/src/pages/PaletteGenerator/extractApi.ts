// The palette service's colour extraction request.

import { paletteService } from '../../services';

export const EXTRACT_PATH = '/release/lumora-serverless/extract_colors';

/** A reply the page cannot read the colours from. */
export class UnreadableReply extends Error {
  constructor(what: string) {
    super(`unreadable extraction reply: ${what}`);
    this.name = 'UnreadableReply';
  }
}

/**
 * The extracted colours of a reply body: the first element of every entry
 * of its `result` list, in reply order. Throws UnreadableReply when the body
 * has no such list.
 */
export function readExtractedColors(body: unknown): string[] {
  const result = typeof body === 'object' && body !== null ? (body as { result?: unknown }).result : undefined;
  if (!Array.isArray(result)) throw new UnreadableReply('no `result` list');
  return result.map((entry, i) => {
    const code: unknown = Array.isArray(entry) ? entry[0] : undefined;
    if (typeof code !== 'string') throw new UnreadableReply(`entry ${i} has no colour code`);
    return code;
  });
}

/** Sends the picture (base64, no data-URL prefix) and yields its main colours. */
export async function extractColors(image: string): Promise<string[]> {
  return readExtractedColors(await paletteService.post<unknown>(EXTRACT_PATH, { image }));
}
