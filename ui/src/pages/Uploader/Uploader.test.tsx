import { cleanup, fireEvent, screen } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import {
  fromAddin,
  installMaterialEnvironment,
  json,
  MATERIAL_BASE,
  mountMaterialPage,
  settle,
  uninstallMaterialEnvironment,
  type MaterialHarness,
} from '../../test/materialHarness';
import { MAX_IMAGE_BYTES } from './Uploader';

let h: MaterialHarness;

beforeEach(() => {
  h = installMaterialEnvironment();
  vi.spyOn(URL, 'createObjectURL').mockImplementation(() => 'blob:image');
  vi.spyOn(URL, 'revokeObjectURL').mockImplementation(() => undefined);
  h.on(
    'POST',
    (p) => p === '/space_personal/',
    () => json({ code: 0, data: { id: 3 } }, 201),
  );
});
afterEach(() => {
  cleanup();
  uninstallMaterialEnvironment();
});

function file(name: string, size: number, type: string): File {
  return new File([new Uint8Array(size)], name, { type });
}

async function drop(...files: File[]): Promise<void> {
  fireEvent.drop(screen.getByTestId('image-dropzone'), {
    dataTransfer: {
      files,
      items: files.map((f) => ({ kind: 'file', type: f.type, getAsFile: () => f })),
      types: ['Files'],
    },
  });
  await vi.waitFor(() => {
    if (!screen.queryByTestId('uploader-image') && !screen.queryByTestId('rejected')) throw new Error('not taken yet');
  });
}

describe('image uploader', { timeout: 20000 }, () => {
  it.each([
    // what, files, taken, the reason shown (in the page's language)
    ['a PNG of the largest size', [file('cell.png', MAX_IMAGE_BYTES, 'image/png')], true, ''],
    ['a JPEG', [file('cell.jpeg', 10, 'image/jpeg')], true, ''],
    ['one byte too many', [file('big.png', MAX_IMAGE_BYTES + 1, 'image/png')], false, '文件大于 1.2 MB'],
    ['two files at once', [file('a.png', 10, 'image/png'), file('b.png', 10, 'image/png')], false, '文件过多'],
    ['a GIF', [file('x.gif', 10, 'image/gif')], false, '不支持此类型的文件'],
  ])('takes or rejects %s', async (_, files, taken, reason) => {
    await mountMaterialPage(h, '/uploader');
    await drop(...files);
    expect(screen.queryByTestId('uploader-image') !== null).toBe(taken);
    if (!taken)
      expect(screen.getByTestId('rejected').textContent).toMatch(new RegExp(`^文件 .+ 被拒绝。\\n原因： ${reason}$`));
  });

  it('uploads the image as a form with the stored token, and can upload it again', async () => {
    h.fake.store.set('token', 'tok-9');
    await mountMaterialPage(h, '/uploader');
    expect(h.fake.window).toMatchObject({ width: 550, height: 800, centered: 1 });
    await drop(file('cell.png', 4, 'image/png'));
    fireEvent.click(screen.getByTestId('upload-image'));
    await settle();
    await vi.waitFor(() => expect(h.paths('/space_personal/')).toEqual(['POST /space_personal/']));
    const sent = h.requests.find((r) => r.path === '/space_personal/')!;
    expect(sent.url).toBe(`${MATERIAL_BASE}/space_personal/`);
    expect(sent.headers).toEqual({
      'Content-Type': 'multipart/form-data',
      'Accept-Language': 'zh',
      Authorization: 'Token tok-9',
    });
    expect(sent.body).toEqual({
      type: 'form',
      fields: [{ name: 'data', base64: 'AAAAAA==', fileName: 'cell.png', mime: 'image/*' }],
    });
    await vi.waitFor(() => expect((screen.getByTestId('upload-image') as HTMLButtonElement).disabled).toBe(false));
    fireEvent.click(screen.getByTestId('upload-image'));
    await vi.waitFor(() => expect(h.paths('/space_personal/')).toHaveLength(2));
  });

  it('sends nothing without a sign-in', async () => {
    await mountMaterialPage(h, '/uploader');
    await drop(file('cell.png', 4, 'image/png'));
    fireEvent.click(screen.getByTestId('upload-image'));
    await settle();
    expect(h.paths('/space_personal/')).toEqual([]);
    expect((screen.getByTestId('upload-image') as HTMLButtonElement).disabled).toBe(false);
  });

  it('takes an image the add-in pushes, and reports one it cannot read', async () => {
    h.fake.files.set('C:\\tmp\\shape.png', new Uint8Array([1, 2, 3]));
    await mountMaterialPage(h, '/uploader');
    fromAddin('0C:\\tmp\\gone.png');
    await settle();
    expect(screen.getByRole('alert').textContent).toBe('网络错误，请重试。');
    fromAddin('0C:\\tmp\\shape.png');
    await settle();
    expect(screen.getByTestId('uploader-image').getAttribute('alt')).toBe('tmp.png');
  });
});
