import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { FakeHost, setHostBackend } from '../../host';
// The controls' accessible names come from the string tables (Chinese first).
import '../../i18n';
import { ColorOptions } from './ColorOptions';
import { OutlineOptions } from './OutlineOptions';
import { StyleOptions } from './StyleOptions';
import type { ColorTheme, OutlineSetting, RepresentationType, StructureStyling } from './styleConstants';

/** Records what the controls ask of the viewer. */
class RecordingViewer implements StructureStyling {
  readonly calls: string[] = [];
  readonly outlines: OutlineSetting[] = [];
  hasGroups = true;

  setColorTheme(theme: string): Promise<boolean> {
    this.calls.push(`color ${theme}`);
    return Promise.resolve(this.hasGroups);
  }
  setOutline(outline: OutlineSetting): void {
    this.outlines.push(outline);
  }
  applyDefaultRepresentation(color: ColorTheme): Promise<void> {
    this.calls.push(`default ${color.color}`);
    return Promise.resolve();
  }
  applyCustomRepresentation(type: RepresentationType, color: ColorTheme): Promise<void> {
    this.calls.push(`${type} ${color.color}`);
    return Promise.resolve();
  }
  setWater(shown: boolean): Promise<void> {
    this.calls.push(`water ${shown}`);
    return Promise.resolve();
  }
  take(): string[] {
    return this.calls.splice(0);
  }
}

// MUI menus are slow to open under jsdom on a busy machine.
vi.setConfig({ testTimeout: 30_000 });

let fake: FakeHost;
let viewer: RecordingViewer;

beforeEach(() => {
  fake = new FakeHost();
  setHostBackend(fake);
  viewer = new RecordingViewer();
  vi.spyOn(console, 'error').mockImplementation(() => {});
});
afterEach(() => {
  cleanup();
  setHostBackend(null);
});

async function settle(): Promise<void> {
  await act(async () => {
    for (let i = 0; i < 10; i++) await Promise.resolve();
  });
}

async function pick(selector: string, item: string): Promise<void> {
  fireEvent.mouseDown(screen.getByRole('combobox', { name: selector }));
  fireEvent.click(await screen.findByRole('option', { name: item }));
  await settle();
}

const selected = (selector: string) => screen.getByRole('combobox', { name: selector }).textContent;
const slider = (name: string) => screen.queryByRole('slider', { name });

describe('colour scheme', () => {
  it('"Temperature" paints with the uncertainty theme and announces it', async () => {
    render(<ColorOptions viewer={viewer} />);
    await pick('颜色方案', 'Temperature (温度)');
    expect(viewer.take()).toEqual(['color uncertainty']);
    expect(selected('颜色方案')).toBe('Temperature (温度)');
    expect(fake.emitted).toEqual([
      { event: 'updateColor', payload: JSON.stringify({ color: 'uncertainty', colorParams: {} }) },
    ]);
  });

  it('with nothing loaded keeps its value and announces nothing', async () => {
    viewer.hasGroups = false;
    render(<ColorOptions viewer={viewer} />);
    await pick('颜色方案', 'Chain ID (链ID)');
    expect(selected('颜色方案')).toBe('Uniform (均一)');
    expect(fake.emitted).toEqual([]);
  });
});

describe('outline', () => {
  it('starts without a border and no shade slider', async () => {
    render(<OutlineOptions viewer={viewer} />);
    await settle();
    expect(viewer.outlines).toEqual([{ on: false }]);
    expect(slider('边框深浅')).toBeNull();
  });

  it('follows colour, shade and thickness, and switches off with "无边框"', async () => {
    render(<OutlineOptions viewer={viewer} />);
    await pick('边框色', '红色');
    expect(viewer.outlines.at(-1)).toEqual({ on: true, scale: 1, color: 0xf44336 });
    expect(slider('边框深浅')).toHaveProperty('value', '500');

    fireEvent.change(slider('边框深浅') as HTMLElement, { target: { value: 900 } });
    expect(viewer.outlines.at(-1)).toEqual({ on: true, scale: 1, color: 0xb71c1c });
    fireEvent.change(slider('边框粗细') as HTMLElement, { target: { value: 5 } });
    expect(viewer.outlines.at(-1)).toEqual({ on: true, scale: 5, color: 0xb71c1c });
    await pick('边框色', '蓝灰');
    expect(viewer.outlines.at(-1)).toEqual({ on: true, scale: 5, color: 0x263238 });

    await pick('边框色', '无边框');
    expect(viewer.outlines.at(-1)).toEqual({ on: false });
    expect(slider('边框深浅')).toBeNull();
  });

  it('shows each colour item with a swatch of the current shade, in menu order', async () => {
    render(<OutlineOptions viewer={viewer} />);
    const swatch = async (name: string) => {
      fireEvent.mouseDown(screen.getByRole('combobox', { name: '边框色' }));
      const item = await screen.findByRole('option', { name });
      return getComputedStyle(item.querySelector('span') as HTMLElement).backgroundColor;
    };
    expect(await swatch('绿色')).toBe('rgb(76, 175, 80)');
    expect(screen.getAllByRole('option').map((o) => o.textContent)).toEqual([
      '红色',
      '粉色',
      '紫色',
      '靛蓝',
      '青色',
      '绿色',
      '橙色',
      '灰色',
      '淡蓝',
      '棕色',
      '蓝灰',
      '无边框',
    ]);
    fireEvent.click(screen.getByRole('option', { name: '红色' }));
    await settle();
    fireEvent.change(slider('边框深浅') as HTMLElement, { target: { value: 900 } });
    expect(await swatch('绿色')).toBe('rgb(27, 94, 32)');
  });
});

describe('representation', () => {
  it('applies the default preset twice when it first appears', async () => {
    render(<StyleOptions viewer={viewer} />);
    await settle();
    expect(viewer.take()).toEqual(['default uniform', 'default uniform']);
  });

  it('keeps the colour announced by the colour control through changes of representation', async () => {
    render(
      <>
        <ColorOptions viewer={viewer} />
        <StyleOptions viewer={viewer} />
      </>,
    );
    await settle();
    viewer.take();
    await pick('颜色方案', 'Temperature (温度)');
    await pick('模型类型', 'Spacefill (填充模型)');
    expect(viewer.take()).toEqual(['color uncertainty', 'default uncertainty', 'spacefill uncertainty']);
    await pick('模型类型', 'Default (默认)');
    expect(viewer.take()).toEqual(['default uncertainty', 'default uncertainty']);
  });

  it('ignores an "updateColor" that carries no colour', async () => {
    render(<StyleOptions viewer={viewer} />);
    await settle();
    act(() => fake.fire('updateColor', 'not json'));
    act(() => fake.fire('updateColor', JSON.stringify({ colorParams: {} })));
    viewer.take();
    await pick('模型类型', 'Cartoon (卡通模型)');
    expect(viewer.take()).toEqual(['default uniform', 'cartoon uniform']);
  });

  it('offers the six representations in menu order', async () => {
    render(<StyleOptions viewer={viewer} />);
    fireEvent.mouseDown(screen.getByRole('combobox', { name: '模型类型' }));
    await screen.findAllByRole('option');
    expect(screen.getAllByRole('option').map((o) => o.textContent)).toEqual([
      'Cartoon (卡通模型)',
      'Balls and Sticks (球棍模型)',
      'Lines (直线模型)',
      'Spacefill (填充模型)',
      'Molecular Surface (分子表面模型)',
      'Default (默认)',
    ]);
  });
});
