import { describe, expect, it } from 'vitest';
import { parseAddinMessage, SelectionState, toAddinMessage as m } from './wire';

describe('messages to the add-in', () => {
  it.each([
    ['insertTheme six of seven', m.insertTheme(['#1', '#2', '#3', '#4', '#5', '#6', '#7']), '00#1,#2,#3,#4,#5,#6'],
    ['insertTheme one', m.insertTheme(['#0052D9']), '00#0052D9'],
    ['getShape', m.getShape(), '01'],
    ['randomize colour', m.randomize('0', '0,360,40,80'), '020' + '0,360,40,80'],
    ['randomize transparency', m.randomize('4', '0,100'), '0240,100'],
    ['smartSelection', m.smartSelection([true, false, true, true, false, false, false, true]), '03010110001'],
    ['invertSelection', m.invertSelection(), '031'],
    ['signed in', m.loginStatus(true), '041'],
    ['signed out', m.loginStatus(false), '040'],
    ['insertImage', m.insertImage('http://h/a.png', 640, 480), '07http://h/a.png?width=640&height=480'],
    ['activateWindow', m.activateWindow(), '09'],
    ['edit tools', m.setVisibleEditTools([false, false, true]), '0b001'],
    ['language zh', m.setLanguage('zh'), '0c1'],
    ['language en', m.setLanguage('en'), '0c0'],
    ['quick tools', m.setQuickTools([true, true, false, true]), '0d1101'],
    ['getSlide', m.getSlide(), '0f'],
    ['insertImageFile', m.insertImageFile('/tmp/a b.png'), '0h/tmp/a b.png'],
  ])('%s', (_name, built, wire) => {
    expect(built).toBe(wire);
  });
});

describe('messages from the add-in', () => {
  it.each([
    ['0/tmp/shape.png', { kind: 'picture', path: '/tmp/shape.png' }],
    [
      '0C:\\s\\deck.pptx!C:\\s\\slide.png',
      { kind: 'slide', slidePath: 'C:\\s\\deck.pptx', picturePath: 'C:\\s\\slide.png' },
    ],
    ['0a!b!c', { kind: 'slide', slidePath: 'a', picturePath: 'b!c' }],
    ['1online_material', { kind: 'route', window: 'main', route: 'online_material' }],
    ['4setting', { kind: 'route', window: 'secondary', route: 'setting' }],
    ['a1', { kind: 'route', window: 'any', route: '/a1' }],
    ['20', { kind: 'selection', state: SelectionState.NONE }],
    ['21', { kind: 'selection', state: SelectionState.SELECTED }],
    ['22', { kind: 'selection', state: SelectionState.SMART_DONE }],
    ['3catalog', { kind: 'category', category: '3' }],
    // "catalog" anywhere wins over the route prefixes.
    ['1catalog', { kind: 'category', category: '1' }],
    ['23', { kind: 'unknown', text: '23' }],
    ['2', { kind: 'unknown', text: '2' }],
    ['0', { kind: 'unknown', text: '0' }],
    ['', { kind: 'unknown', text: '' }],
    ['zebra', { kind: 'unknown', text: 'zebra' }],
  ])('%j', (text, parsed) => {
    expect(parseAddinMessage(text)).toEqual(parsed);
  });
  it.each([
    // [text, read by any page, read by a page that asked for a shape]
    [
      '0C:\\Users\\lin\\catalog\\shape.png',
      { kind: 'category', category: '0' },
      { kind: 'picture', path: 'C:\\Users\\lin\\catalog\\shape.png' },
    ],
    [
      '0/home/lin/catalogs/deck.pptx!/tmp/slide.png',
      { kind: 'category', category: '0' },
      { kind: 'slide', slidePath: '/home/lin/catalogs/deck.pptx', picturePath: '/tmp/slide.png' },
    ],
    ['0/tmp/shape.png', { kind: 'picture', path: '/tmp/shape.png' }, { kind: 'picture', path: '/tmp/shape.png' }],
    // Other "catalog" texts stay category messages for every page.
    ['3catalog', { kind: 'category', category: '3' }, { kind: 'category', category: '3' }],
    ['1catalog', { kind: 'category', category: '1' }, { kind: 'category', category: '1' }],
    ['0', { kind: 'unknown', text: '0' }, { kind: 'unknown', text: '0' }],
  ])('%j: any page %j, a page that asked for a shape %j', (text, anyPage, shapePage) => {
    expect(parseAddinMessage(text)).toEqual(anyPage);
    expect(parseAddinMessage(text, { shapeAnswer: true })).toEqual(shapePage);
  });
});
