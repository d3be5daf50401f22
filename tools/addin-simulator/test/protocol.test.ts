import { describe, expect, it } from 'vitest';
import { describeRandomize, describeSelection, describeTools, splitInsertImage } from '../src/protocol.js';

describe('request decoders', () => {
  it.each([
    ['000(0,0,100)000', 'randomise fill colour: any colour, random order'],
    [
      '011(200,50,40)121',
      'randomise line colour: saturation varied around HSL(200, 50, 40), descending order, evenly spaced',
    ],
    ['13(0,300)20', 'randomise size: random width and height, ratio locked, from 0 to 300, descending order'],
    ['2200', 'randomise position: anywhere within the slide, random order'],
    ['3(0,360)00', 'randomise angle: from 0 to 360, random order'],
    ['4(10,90)11', 'randomise transparency: from 10 to 90, ascending order, evenly spaced'],
    ['5', 'unreadable randomise request "5"'],
  ])('randomise %s', (payload, words) => expect(describeRandomize(payload)).toBe(words));

  it.each([
    ['000010000', 'select shapes with the same size'],
    ['010100001', 'select shapes with the same shape type, solid fill colour, transparency'],
    ['000000000', 'select shapes with the same (no property)'],
    ['1', 'invert the selection'],
    ['01', 'unreadable selection request "01"'],
  ])('selection %s', (payload, words) => expect(describeSelection(payload)).toBe(words));

  it('names tool visibility flags by position', () => {
    expect(describeTools('100001')).toBe(
      'Palettes: shown, Palette Generator: hidden, Randomizer: hidden, Smart Selection: hidden, Quick Tools: hidden, Floating Tools: shown',
    );
  });

  it.each([
    ['http://h/a.png?width=10&height=20', { address: 'http://h/a.png', width: 10, height: 20 }],
    ['http://h/a.png?v=1?width=10&height=20', { address: 'http://h/a.png?v=1', width: 10, height: 20 }],
    ['http://h/a.png?width=&height=x', { address: 'http://h/a.png', width: null, height: null }],
    ['http://h/a.png', { address: 'http://h/a.png', width: null, height: null }],
  ])('splits the insert-image payload %s', (payload, parts) => expect(splitInsertImage(payload)).toEqual(parts));
});
