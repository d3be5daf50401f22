// Reading one listing page of 100 materials: base64 + AES-128-ECB decipher,
// then JSON parsing and record checks, as the material browser does for
// every page. A frame is 16.7 ms; this tells whether the work may stay on the
// page's thread.
//   cd ui && npx vitest bench --run bench/decipher.bench.ts

import { createCipheriv, createHash } from 'node:crypto';
import { bench, describe } from 'vitest';
import { decipherText } from '../src/pages/OnlineMaterial/encryption';
import { readMaterials } from '../src/utils/material';

const PHRASE = 'tavolk4718';
const BASE = 'http://127.0.0.1:18080/material';

function record(i: number) {
  const id = 10001 + i;
  return {
    id,
    name: `蓝色神经细胞${i}`,
    actual_paths: [
      `${BASE}/media/mtl/${id}/preview.svg`,
      `${BASE}/media/mtl/${id}/file.svg`,
      `${BASE}/media/mtl/${id}/file.png`,
    ],
    url: `${BASE}/media/mtl/${id}/preview.svg`,
    tags: ['LIFE', 'L_CT', 'L_CT_C', 'neuron', 'flat', 'blue'],
    source: 'LUMORA Library',
    creator: 'Lin Wei',
    protocal: 'CC BY 4.0',
    width: 256,
    height: 256,
  };
}

const plain = JSON.stringify({
  count: 1000,
  next: `${BASE}/released_mtls/?subjects=LIFE&page=2`,
  previous: null,
  results: Array.from({ length: 100 }, (_, i) => record(i)),
});
const key = createHash('md5').update(PHRASE, 'utf8').digest();
const cipher = createCipheriv('aes-128-ecb', key, null);
const data = Buffer.concat([cipher.update(plain, 'utf8'), cipher.final()]).toString('base64');

describe(`listing page of 100 records (${data.length} base64 characters)`, () => {
  bench('decipher', () => {
    decipherText(data, PHRASE);
  });
  bench('decipher + parse + check records', () => {
    const page = JSON.parse(decipherText(data, PHRASE)) as { results: unknown };
    readMaterials(page.results);
  });
});
