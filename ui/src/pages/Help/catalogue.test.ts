import { describe, expect, it } from 'vitest';
import { keywordsOf, rankEntries, readCatalogue, type FunctionEntry } from './catalogue';

const entry = (name: string, more: Partial<FunctionEntry> = {}): FunctionEntry => ({
  名称: name,
  位置: 'Ribbon',
  ...more,
});
const names = (entries: FunctionEntry[]) => entries.map((e) => e['名称']);

describe('catalogue reply', () => {
  it('keeps entries in the order received, leaving out broken ones and repeated names', () => {
    const reply = {
      result: [
        { 名称: 'B', 位置: 'here', 描述: 'desc', 图标: 42, 更多说明: '' },
        { 名称: 'A', 位置: 'there', 关键词: 'x，y' },
        { 名称: 'no location' },
        { 位置: 'no name' },
        { 名称: 7, 位置: 'numeric name' },
        'text',
        null,
        { 名称: 'B', 位置: 'again' },
      ],
    };
    expect(readCatalogue(reply)).toEqual([
      { 名称: 'B', 位置: 'here', 描述: 'desc' },
      { 名称: 'A', 位置: 'there', 关键词: 'x，y' },
    ]);
  });

  it.each([[null], [{}], [{ result: 'none' }], [[]], ['{"result":[]}']])('refuses %j', (reply) => {
    expect(() => readCatalogue(reply)).toThrow();
  });

  it('splits keywords at the full-width comma only', () => {
    expect(keywordsOf(entry('A', { 关键词: '配色，主题, 颜色，，' }))).toEqual(['配色', '主题, 颜色']);
    expect(keywordsOf(entry('A'))).toEqual([]);
  });
});

describe('ranking', () => {
  const rows = [
    entry('Rows of tables and templates'),
    entry('Rotate Anything'),
    entry('Turn Shapes', { 关键词: 'spin，rotate' }),
    entry('Palettes', { 描述: 'Browse colour schemes' }),
  ];

  it('puts a keyword typed in full ahead of a name that starts with it and of letters in order', () => {
    expect(names(rankEntries(rows, 'rotate'))).toEqual([
      'Turn Shapes',
      'Rotate Anything',
      'Rows of tables and templates',
    ]);
  });

  it.each([
    // search, expected order: exact, start, word start, inside, acronym, letters in order
    [
      'pal',
      ['Pal', 'Palettes', 'Quick palette', 'Opal stone', 'Paint and lines', 'Spiral'],
      ['Spiral', 'Opal stone', 'Paint and lines', 'Quick palette', 'Palettes', 'Pal'],
    ],
  ])('ranks "%s" from best to loosest', (search, expected, received) => {
    expect(
      names(
        rankEntries(
          received.map((n) => entry(n)),
          search,
        ),
      ),
    ).toEqual(expected);
  });

  it('breaks ties by field (name, keywords, description, notes), then alphabetically', () => {
    const tie = [
      entry('Zeta', { 更多说明: 'crop' }),
      entry('Beta', { 描述: 'crop' }),
      entry('Alpha', { 关键词: 'crop' }),
      entry('crop'),
      entry('Delta', { 关键词: 'crop' }),
    ];
    expect(names(rankEntries(tie, 'crop'))).toEqual(['crop', 'Alpha', 'Delta', 'Beta', 'Zeta']);
  });

  it('an empty text keeps every entry in the order received; no match leaves all out', () => {
    expect(names(rankEntries(rows, ''))).toEqual(names(rows));
    expect(rankEntries(rows, 'qqq')).toEqual([]);
  });
});
