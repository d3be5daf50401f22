import { act, cleanup, fireEvent } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { PAGE_GREETING, parseAddinMessage } from '../../addin/wire';
import { FakeHost, setHostBackend } from '../../host';
import { FakeWebSocket } from '../../test/fakeWebSocket';
import { renderRoute } from '../../test/renderRoute';
import {
  FLAGS,
  NO_FLAGS,
  NOTHING_SELECTED,
  nextSelection,
  smartSelectionMessage,
  type FlagKey,
  type Selection,
} from './selectionModel';

describe('smart selection message', () => {
  it.each<[string, FlagKey[], string]>([
    ['nothing ticked', [], '03000000000'],
    ['shape type', ['shapeType'], '03010000000'],
    ['fill type', ['fillType'], '03001000000'],
    ['solid fill colour', ['solidFillColor'], '03000100000'],
    ['size', ['size'], '03000010000'],
    ['line colour', ['lineColor'], '03000001000'],
    ['line weight', ['lineWeight'], '03000000100'],
    ['text colour', ['textColor'], '03000000010'],
    ['transparency', ['transparency'], '03000000001'],
    ['everything', FLAGS.map((f) => f.key), '03011111111'],
    ['line weight and size (one column on screen, apart on the wire)', ['lineWeight', 'size'], '03000010100'],
  ])('%s', (_, on, message) => {
    const flags = { ...NO_FLAGS };
    for (const key of on) flags[key] = true;
    expect(smartSelectionMessage(flags)).toBe(message);
  });
});

describe('selection state', () => {
  const after = (texts: string[], from: Selection = NOTHING_SELECTED) =>
    texts.reduce((s, text) => nextSelection(s, parseAddinMessage(text)), from);

  it.each<[string[], boolean, boolean]>([
    // [received, shapes selected, selection done]
    [[], false, false],
    [['21'], true, false],
    [['21', '22'], true, true],
    [['21', '22', '20'], false, false],
    [['21', '22', '20', '21'], true, false],
    [['22'], false, true],
    [['21', '22', '21'], true, true],
    // not selection states: no change
    [['21', '23'], true, false],
    [['21', '2'], true, false],
    [['21', '1/2'], true, false],
    [['21', '0C:\\shape.png'], true, false],
    [['21', 'a1'], true, false],
    [['21', '2catalog'], true, false],
    [['21', '20', ''], false, false],
  ])('%j -> selected %s, done %s', (texts, shapesSelected, selectionDone) => {
    expect(after(texts)).toEqual({ shapesSelected, selectionDone });
  });

  it('keeps the same object when nothing changes', () => {
    const selected = after(['21']);
    expect(nextSelection(selected, parseAddinMessage('21'))).toBe(selected);
    expect(nextSelection(selected, parseAddinMessage('xyz'))).toBe(selected);
  });
});

// ---- the page ----------------------------------------------------------------

let fake: FakeHost;

beforeEach(() => {
  FakeWebSocket.reset();
  vi.stubGlobal('WebSocket', FakeWebSocket);
  vi.spyOn(console, 'warn').mockImplementation(() => {});
  fake = new FakeHost();
  setHostBackend(fake);
});

afterEach(() => {
  cleanup();
  vi.unstubAllGlobals();
  setHostBackend(null);
});

async function mountSmartSelection(): Promise<void> {
  await renderRoute('/3');
  act(() => {
    for (const socket of FakeWebSocket.instances) socket.open();
  });
}

/** The add-in sends a text to every page connection, as it does. */
function receive(text: string): void {
  act(() => {
    for (const socket of FakeWebSocket.instances) socket.receive(text);
  });
}

const sent = () => FakeWebSocket.instances.flatMap((s) => s.sent).filter((m) => m !== PAGE_GREETING);
const overlayShown = () => document.getElementById('smart-selection-overlay') !== null;
const invertButton = () => document.getElementById('smart-selection-invert');
const controls = () => document.querySelector('[data-page="SmartSelection"] > [inert]');
const click = (id: string) => fireEvent.click(document.getElementById(id)!);
const tick = (name: FlagKey) => fireEvent.click(document.querySelector(`input[name="${name}"]`)!);

// The first render loads the page's chunk, which is slow on a busy machine.
describe('smart selection page', { timeout: 20_000 }, () => {
  it('sizes and centres its window and opens behind the overlay until shapes are selected', async () => {
    await mountSmartSelection();
    expect(fake.window).toMatchObject({ width: 530, height: 316.88 });
    expect(fake.window.centered).toBeGreaterThan(0);
    expect(FakeWebSocket.instances.flatMap((s) => s.sent)).toContain(PAGE_GREETING);
    expect(overlayShown()).toBe(true);
    expect(document.getElementById('smart-selection-overlay')?.textContent).toBe('请先选择形状。');
    expect(controls()).not.toBeNull();
    receive('21');
    expect(overlayShown()).toBe(false);
    expect(controls()).toBeNull();
    expect(invertButton()).toBeNull();
  });

  it('shows the fixed instruction and the columns in the window language', async () => {
    await mountSmartSelection();
    expect(document.getElementById('smart-selection-instruction')?.textContent).toBe(
      '请先在幻灯片内选中一个或多个形状。在此勾选一个或多个属性，本页幻灯片内拥有相同属性的形状会被滤出。',
    );
    const headings = [0, 1, 2].map((i) => document.getElementById(`smart-selection-column-${i}`)?.textContent);
    expect(headings).toEqual(['形状类', '颜色类', '其他']);
  });

  it('sends the ticked properties in wire order, then inverts once the add-in reports the selection', async () => {
    await mountSmartSelection();
    receive('21');
    click('smart-selection-select');
    tick('size');
    click('smart-selection-select');
    tick('transparency');
    tick('shapeType');
    tick('size');
    click('smart-selection-select');
    expect(invertButton()).toBeNull();
    receive('22');
    click('smart-selection-invert');
    expect(sent()).toEqual(['03000000000', '03000010000', '03010000001', '031']);
  });

  it('follows "20", "21" and "22" from the add-in and ignores every other message', async () => {
    await mountSmartSelection();
    receive('21');
    receive('22');
    expect(invertButton()).not.toBeNull();
    receive('20');
    expect(overlayShown()).toBe(true);
    expect(invertButton()).toBeNull();
    receive('21');
    expect(overlayShown()).toBe(false);
    expect(invertButton()).toBeNull();
    for (const other of ['23', '2x', '0C:\\x.png', '3', '']) receive(other);
    expect(overlayShown()).toBe(false);
    expect(invertButton()).toBeNull();
    receive('22');
    expect(invertButton()).not.toBeNull();
  });

  it('a smart selection reported while nothing is selected leaves the overlay over the invert button', async () => {
    await mountSmartSelection();
    receive('22');
    expect(overlayShown()).toBe(true);
    expect(invertButton()).not.toBeNull();
    expect(controls()?.contains(invertButton())).toBe(true);
  });

  it('keeps the ticked boxes while the overlay comes and goes', async () => {
    await mountSmartSelection();
    receive('21');
    tick('lineColor');
    receive('20');
    receive('21');
    click('smart-selection-select');
    expect(sent()).toEqual(['03000001000']);
  });
});
