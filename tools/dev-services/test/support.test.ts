// The support stand-in checks feedback bodies the way the feedback page must send them.
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { json, post, start, type Running } from './helpers.js';

let s: Running;
beforeAll(async () => (s = await start()));
afterAll(() => s.close());

const FEEDBACK = '/release/lumora-serverless/send_feedback';
const PNG = Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 1, 2, 3]).toString('base64');
const JPEG = Buffer.from([0xff, 0xd8, 0xff, 0xe0, 0, 16]).toString('base64');
const good = {
  user_email: 'ada@example.com',
  content: 'It crashes',
  subject: 'Not Selected',
  attachments: [
    { FileName: 'a.png', Content: PNG },
    { FileName: 'b.jpg', Content: JPEG },
  ],
};

describe('feedback intake', () => {
  it('keeps a well-formed feedback, attachments in the order sent', async () => {
    await fetch(s.url('admin', '/reset'), { method: 'POST' });
    expect((await post(s.url('support', FEEDBACK), good)).status).toBe(200);
    expect((await post(s.url('support', FEEDBACK), { ...good, attachments: [] })).status).toBe(200);
    const kept = await json(await fetch(s.url('admin', '/feedback')));
    expect(kept).toHaveLength(2);
    expect(kept[0]).toMatchObject(good);
    expect(kept[1].attachments).toEqual([]);
  });

  it.each([
    ['a phone number as contact', { user_email: '13800000000' }],
    ['no contact', { user_email: undefined }],
    ['empty content', { content: '' }],
    ['no subject', { subject: undefined }],
    ['no attachment list', { attachments: undefined }],
    [
      'an attachment with a data-address prefix',
      { attachments: [{ FileName: 'a.png', Content: `data:image/png;base64,${PNG}` }] },
    ],
    ['an attachment without a name', { attachments: [{ Content: PNG }] }],
    [
      'an attachment that is not a picture',
      { attachments: [{ FileName: 'a.txt', Content: Buffer.from('hello').toString('base64') }] },
    ],
    [
      'an attachment over 1242880 bytes',
      {
        attachments: [
          {
            FileName: 'big.png',
            Content: Buffer.concat([Buffer.from(PNG, 'base64'), Buffer.alloc(1242880)]).toString('base64'),
          },
        ],
      },
    ],
  ])('refuses %s with 400 and keeps nothing', async (_what, change) => {
    await fetch(s.url('admin', '/reset'), { method: 'POST' });
    const res = await post(s.url('support', FEEDBACK), { ...good, ...change });
    expect(res.status).toBe(400);
    expect((await json(res)).message).toBeTruthy();
    expect(await json(await fetch(s.url('admin', '/feedback')))).toEqual([]);
  });

  it('takes an attachment of exactly 1242880 bytes', async () => {
    const edge = Buffer.concat([Buffer.from(PNG, 'base64'), Buffer.alloc(1242880 - 11)]).toString('base64');
    const res = await post(s.url('support', FEEDBACK), {
      ...good,
      attachments: [{ FileName: 'edge.png', Content: edge }],
    });
    expect(res.status).toBe(200);
  });
});
