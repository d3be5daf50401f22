import { describe, expect, it } from 'vitest';
import { localFormat, pdbDevEntry, structureRequest, type Source } from './sources';

const BASE = 'http://127.0.0.1:9000/archives';

describe('structure addresses', () => {
  it.each<[Source, string, string, string]>([
    // source, ID as typed, path below <base>/<source>, format
    ['pdb', '1hpv', '/view/1hpv.cif', 'mmcif'],
    ['pdb', '1HPV', '/view/1HPV.cif', 'mmcif'],
    ['pdb-dev', '27', '/cif/PDBDEV_00000027.cif', 'mmcif'],
    ['pdb-dev', 'pdbdev_00000001', '/cif/PDBDEV_00000001.cif', 'mmcif'],
    ['pdb-dev', '1234567890', '/cif/PDBDEV_1234567890.cif', 'mmcif'],
    ['swissmodel', 'p04585', '/repository/uniprot/P04585.pdb', 'pdb'],
    ['alphafolddb', 'p60568', '/files/AF-P60568-F1-model_v1.pdb', 'pdb'],
    ['modelarchive', 'MA-LUMORA1', '/doi/10.5452/ma-lumora1.cif', 'mmcif'],
    ['pubchem', '  2244 ', '/rest/pug/compound/CID/2244/record/SDF/?record_type=3d', 'mol'],
  ])('%s with "%s" requests %s as %s', (source, id, path, format) => {
    expect(structureRequest(BASE, source, id)).toEqual({ url: `${BASE}/${source}${path}`, format, id, source });
  });

  it('an empty ID still gives an address (that the archive cannot serve)', () => {
    expect(structureRequest(BASE, 'pdb', '').url).toBe(`${BASE}/pdb/view/.cif`);
    expect(structureRequest(BASE, 'pdb-dev', '').url).toBe(`${BASE}/pdb-dev/cif/PDBDEV_00000000.cif`);
  });

  it('keeps a typed ID inside its path segment', () => {
    expect(structureRequest(BASE, 'pdb', '../../account/x?y#z').url).toBe(
      `${BASE}/pdb/view/..%2F..%2Faccount%2Fx%3Fy%23z.cif`,
    );
  });

  it('does not double the slash after a base that ends in one', () => {
    expect(structureRequest(BASE + '/', 'pdb', '1TII').url).toBe(`${BASE}/pdb/view/1TII.cif`);
  });

  it('pads PDB-Dev numbers to eight digits under the prefix', () => {
    expect(pdbDevEntry('1')).toBe('PDBDEV_00000001');
    expect(pdbDevEntry('PdbDev_12')).toBe('PDBDEV_12');
  });
});

describe('local structure files', () => {
  it.each([
    ['1hpv.pdb', 'pdb'],
    ['model.ENT', 'pdb'],
    ['1tii.cif', 'mmcif'],
    ['x.mmcif', 'mmcif'],
    ['ligs.sdf', 'sdf'],
    ['small01.mol', 'mol'],
    ['notes.txt', null],
    ['README', null],
  ])('%s opens as %s', (name, format) => {
    expect(localFormat(name)).toBe(format);
  });
});
