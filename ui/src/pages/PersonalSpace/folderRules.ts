// Checks of a new folder name, before anything is sent. Pure.

import type { Folder } from '../../services/personalSpace';

/** The alerts of the name checks (fixed texts). */
export const FOLDER_NAME_EMPTY = '请输入新文件夹名称';
export const FOLDER_NAME_EXISTS = '该文件夹已存在';

/**
 * The alert a name calls for, or null when it may be sent (as typed). The
 * name is trimmed for the checks only; renaming a folder to its own name
 * counts as existing.
 */
export function folderNameProblem(input: string, folders: readonly Folder[]): string | null {
  const name = input.trim();
  if (name === '') return FOLDER_NAME_EMPTY;
  if (folders.some((f) => f.name === name)) return FOLDER_NAME_EXISTS;
  return null;
}

/** Replaces the name of folder `id`, keeping its place. */
export function renamed(folders: readonly Folder[], id: number, name: string): Folder[] {
  return folders.map((f) => (f.id === id ? { ...f, name } : f));
}
