// The structure archives the page can load from, and how an entry ID becomes
// a download address at each. Pure: the archive addresses come in from the
// host's configuration.

import type { HostConfig } from '../../host';

/** Formats the viewer parses a download as. */
export type StructureFormat = 'mmcif' | 'pdb' | 'mol' | 'sdf';

export const SOURCES = ['pdb', 'pdb-dev', 'swissmodel', 'alphafolddb', 'modelarchive', 'pubchem'] as const;
export type Source = (typeof SOURCES)[number];

export const DEFAULT_SOURCE: Source = 'pdb';

const PDB_DEV_PREFIX = 'PDBDEV_';

/** PDB-Dev's entry name: the ID as given when it already carries the prefix, else the prefix and the ID padded to 8. */
export function pdbDevEntry(id: string): string {
  const name = id.toUpperCase().startsWith(PDB_DEV_PREFIX) ? id : PDB_DEV_PREFIX + id.padStart(8, '0');
  return name.toUpperCase();
}

// The typed ID becomes part of one path segment, encoded, so that a "/", "?"
// or "#" in it cannot point the request at another resource of the archive.
const seg = encodeURIComponent;

interface SourceRule {
  /** Path below the archive's address for an entry ID as typed. */
  path: (id: string) => string;
  format: StructureFormat;
}

export const SOURCE_RULES: Record<Source, SourceRule> = {
  pdb: { path: (id) => `/view/${seg(id)}.cif`, format: 'mmcif' },
  'pdb-dev': { path: (id) => `/cif/${seg(pdbDevEntry(id))}.cif`, format: 'mmcif' },
  swissmodel: { path: (id) => `/repository/uniprot/${seg(id.toUpperCase())}.pdb`, format: 'pdb' },
  alphafolddb: { path: (id) => `/files/AF-${seg(id.toUpperCase())}-F1-model_v1.pdb`, format: 'pdb' },
  modelarchive: { path: (id) => `/doi/10.5452/${seg(id.toLowerCase())}.cif`, format: 'mmcif' },
  pubchem: { path: (id) => `/rest/pug/compound/CID/${seg(id.trim())}/record/SDF/?record_type=3d`, format: 'mol' },
};

export function isSource(value: string): value is Source {
  return (SOURCES as readonly string[]).includes(value);
}

/** Where the archives are: the host's configuration. */
export type ArchiveAddresses = Pick<HostConfig, 'structureArchives' | 'structureBase'>;

/**
 * The address (scheme and host) of an archive, each its own setting; where
 * one is not configured (outside the host), the stand-ins' layout under the
 * structure base.
 */
export function archiveAddress(config: ArchiveAddresses, source: Source): string {
  const address = config.structureArchives[source] ?? `${config.structureBase.replace(/\/+$/, '')}/${source}`;
  return address.replace(/\/+$/, '');
}

/** What a browse asks the viewer to load. */
export interface StructureRequest {
  url: string;
  format: StructureFormat;
  /** The ID as typed; a new ID means a new load. */
  id: string;
  source: Source;
}

/** The download address and format of entry `id` at `source`. */
export function structureRequest(config: ArchiveAddresses, source: Source, id: string): StructureRequest {
  const rule = SOURCE_RULES[source];
  return { url: archiveAddress(config, source) + rule.path(id), format: rule.format, id, source };
}

// ---- local files ---------------------------------------------------------------

/** File endings the page opens from disk, and the format each is parsed as. */
export const LOCAL_FORMATS: Record<string, StructureFormat> = {
  pdb: 'pdb',
  ent: 'pdb',
  cif: 'mmcif',
  mmcif: 'mmcif',
  sdf: 'sdf',
  mol: 'mol',
};

/** The format of a local file by its name's ending; null when the page cannot open it. */
export function localFormat(fileName: string): StructureFormat | null {
  const dot = fileName.lastIndexOf('.');
  if (dot < 0) return null;
  return LOCAL_FORMATS[fileName.slice(dot + 1).toLowerCase()] ?? null;
}
