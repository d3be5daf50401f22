// Reads a buffered multipart/form-data body into its file parts.
import busboy from 'busboy';
import type { IncomingHttpHeaders } from 'node:http';
import { BadRequest } from './http.js';

export interface FilePart {
  field: string;
  filename: string;
  type: string;
  bytes: Buffer;
}

export function parseMultipart(headers: IncomingHttpHeaders, body: Buffer, maxFileBytes: number): Promise<FilePart[]> {
  return new Promise((resolve, reject) => {
    let bb: busboy.Busboy;
    try {
      bb = busboy({ headers, limits: { fileSize: maxFileBytes, files: 8 } });
    } catch (e) {
      reject(new BadRequest(`Expected a multipart form: ${(e as Error).message}`));
      return;
    }
    const parts: FilePart[] = [];
    let tooLarge = false;
    bb.on('file', (field, stream, info) => {
      const chunks: Buffer[] = [];
      stream.on('data', (c: Buffer) => chunks.push(c));
      stream.on('limit', () => (tooLarge = true));
      stream.on('end', () =>
        parts.push({ field, filename: info.filename ?? '', type: info.mimeType, bytes: Buffer.concat(chunks) }),
      );
    });
    bb.on('error', (e) => reject(new BadRequest(`Malformed multipart form: ${(e as Error).message}`)));
    bb.on('close', () => (tooLarge ? reject(new BadRequest('File too large.', 413, 413)) : resolve(parts)));
    bb.end(body);
  });
}
