import { describe, expect, it } from 'vitest';
import { FOLDER_NAME_EMPTY, FOLDER_NAME_EXISTS, folderNameProblem, renamed } from './folderRules';

const folders = [
  { name: 'Cells', id: 1 },
  { name: '皮肤', id: 2 },
];

describe('folderNameProblem', () => {
  it.each([
    ['', FOLDER_NAME_EMPTY],
    ['   ', FOLDER_NAME_EMPTY],
    ['Cells', FOLDER_NAME_EXISTS],
    ['  Cells  ', FOLDER_NAME_EXISTS],
    ['皮肤', FOLDER_NAME_EXISTS],
    ['cells', null],
    ['  New  ', null],
    ['Cells 2', null],
  ])('%j -> %s', (input, problem) => {
    expect(folderNameProblem(input, folders)).toBe(problem);
  });
});

it('renames a folder in place', () => {
  expect(renamed(folders, 2, 'Skin')).toEqual([
    { name: 'Cells', id: 1 },
    { name: 'Skin', id: 2 },
  ]);
});
