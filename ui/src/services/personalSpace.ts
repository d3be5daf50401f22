// The personal space of the material service: the user's folders and the
// slides and pictures in them. Calls go through the material service's
// client with the sign-in token and without a language; success is judged by
// the HTTP status, and the payload is the envelope's `data`.
import type { Method } from './client';
import { parseJsonBody, serviceText } from './replies';
import { materialService } from './services';

/** A folder of the personal space. */
export interface Folder {
  name: string;
  id: number;
}

/** A slide or picture in a folder. */
export interface PersonalItem {
  id: number;
  name: string;
  /** 0: preview; 1: file handed to the add-in. */
  actual_paths: string[];
}

export interface StorageUsage {
  /** Megabytes, as the service sends them. */
  current: number | string;
  max: number | string;
}

/** A request the service did not answer with success (or that did not reach it). */
export class SpaceRequestError extends Error {
  constructor(
    message: string,
    /** HTTP status, when a reply came. */
    readonly status?: number,
    /** The service's own text, when it sent one. */
    readonly serviceMessage?: string,
  ) {
    super(message);
    this.name = 'SpaceRequestError';
  }
}

interface Reply {
  status: number;
  data: unknown;
}

async function call(
  method: Method,
  path: string,
  json?: unknown,
  contentType = json !== undefined,
  progressId?: string,
): Promise<Reply> {
  let status: number;
  let body: unknown;
  try {
    const reply = await materialService.send(method, path, { json, contentType, language: false, progressId });
    status = reply.status;
    try {
      body = parseJsonBody(reply.body);
    } catch {
      body = undefined;
    }
  } catch (err) {
    throw new SpaceRequestError(`${method} ${path} failed: ${err instanceof Error ? err.message : String(err)}`);
  }
  if (status < 200 || status > 299) {
    const text = serviceText(body);
    throw new SpaceRequestError(`${method} ${path} answered ${status}`, status, text === '' ? undefined : text);
  }
  const data = typeof body === 'object' && body !== null ? (body as { data?: unknown }).data : undefined;
  return { status, data };
}

function readFolder(raw: unknown): Folder | null {
  if (typeof raw !== 'object' || raw === null) return null;
  const f = raw as { name?: unknown; id?: unknown };
  if (typeof f.id !== 'number' || typeof f.name !== 'string') return null;
  return { name: f.name, id: f.id };
}

function readItem(raw: unknown): PersonalItem | null {
  if (typeof raw !== 'object' || raw === null) return null;
  const r = raw as { id?: unknown; name?: unknown; actual_paths?: unknown };
  if (typeof r.id !== 'number') return null;
  return {
    id: r.id,
    name: typeof r.name === 'string' ? r.name : '',
    actual_paths: Array.isArray(r.actual_paths) ? r.actual_paths.filter((p): p is string => typeof p === 'string') : [],
  };
}

function listOf<T>(data: unknown, read: (raw: unknown) => T | null): T[] {
  if (!Array.isArray(data)) throw new SpaceRequestError('reply data is not a list');
  const out: T[] = [];
  for (const raw of data) {
    const v = read(raw);
    if (v) out.push(v);
  }
  return out;
}

/** Usage numbers are shown as sent: a number or a numeric text. */
function usageNumber(v: unknown): number | string | null {
  if (typeof v === 'number' && Number.isFinite(v)) return v;
  if (typeof v === 'string' && v.trim() !== '' && Number.isFinite(Number(v))) return v;
  return null;
}

export const personalSpace = {
  /** Creates (or confirms) the user's root node. */
  createRoot: async (): Promise<void> => {
    await call('POST', '/space_personal/create_root/', undefined, true);
  },

  listFolders: async (): Promise<Folder[]> =>
    listOf((await call('GET', '/space_personal/list_all_folders/')).data, readFolder),

  /** Creates a folder under the root with `name` as typed. */
  createFolder: async (name: string): Promise<Folder> => {
    const folder = readFolder((await call('POST', '/space_personal/create_folder/', { name, parent_id: 0 })).data);
    if (!folder) throw new SpaceRequestError('the new folder is missing from the reply');
    return folder;
  },

  renameFolder: async (id: number, name: string): Promise<void> => {
    await call('PUT', `/space_personal/${id}`, { name });
  },

  deleteFolder: async (id: number): Promise<void> => {
    await call('DELETE', `/space_personal/${id}/`);
  },

  listItems: async (folderId: number): Promise<PersonalItem[]> =>
    listOf((await call('GET', `/space_personal/${folderId}/list_items_of_folder/`)).data, readItem),

  /** Deletes an item; only 200 and 204 count as deleted. */
  deleteItem: async (id: number): Promise<void> => {
    const { status } = await call('DELETE', `/space_personal/${id}`);
    if (status !== 200 && status !== 204) throw new SpaceRequestError(`delete answered ${status}`, status);
  },

  usage: async (): Promise<StorageUsage> => {
    const data = (await call('POST', '/space_personal/get_uploaded_file_storage_usage/')).data as
      { current_usage?: unknown; max_usage?: unknown } | undefined;
    const current = usageNumber(data?.current_usage);
    const max = usageNumber(data?.max_usage);
    if (current === null || max === null) throw new SpaceRequestError('usage reply lacks its numbers');
    return { current, max };
  },

  /**
   * Uploads a slide and its picture (data URLs) into a folder; with a
   * progress id the page can follow and cancel it (services/transfer).
   */
  uploadSlide: async (
    folderId: number,
    body: { data_ppt: string; data_img: string; name: string },
    progressId?: string,
  ): Promise<void> => {
    await call('POST', `/space_personal/${folderId}/upload_file/`, body, true, progressId);
  },
};
