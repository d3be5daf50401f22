import { describe, expect, it } from 'vitest';
import { localFormat, pdbDevEntry, structureRequest, type Source } from './sources';

const BASE = 'http://127.0.0.1:9000/archives';
// Outside the host no archive is configured: the stand-ins' layout under the base.
const STAND_INS = { structureBase: BASE, structureArchives: {} };

describe('structure addresses', () => {
  it('takes each archive from its own setting, scheme and host, with the path of its source', () => {
    const config = {
      structureBase: BASE,
      structureArchives: {
        pdb: 'https://files.pdb.test',
        'pdb-dev': 'https://dev.pdb.test/',
        swissmodel: 'http://swiss.test',
        alphafolddb: 'https://af.test',
        modelarchive: 'https://ma.test',
        pubchem: 'https://chem.test',
      },
    };
    expect([
      structureRequest(config, 'pdb', '1hpv').url,
      structureRequest(config, 'pdb-dev', '27').url,
      structureRequest(config, 'swissmodel', 'p04585').url,
      structureRequest(config, 'alphafolddb', 'p60568').url,
      structureRequest(config, 'modelarchive', 'MA-X').url,
      structureRequest(config, 'pubchem', '2244').url,
    ]).toEqual([
      'https://files.pdb.test/view/1hpv.cif',
      'https://dev.pdb.test/cif/PDBDEV_00000027.cif',
      'http://swiss.test/repository/uniprot/P04585.pdb',
      'https://af.test/files/AF-P60568-F1-model_v1.pdb',
      'https://ma.test/doi/10.5452/ma-x.cif',
      'https://chem.test/rest/pug/compound/CID/2244/record/SDF/?record_type=3d',
    ]);
  });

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
    expect(structureRequest(STAND_INS, source, id)).toEqual({ url: `${BASE}/${source}${path}`, format, id, source });
  });

  it('an empty ID still gives an address (that the archive cannot serve)', () => {
    expect(structureRequest(STAND_INS, 'pdb', '').url).toBe(`${BASE}/pdb/view/.cif`);
    expect(structureRequest(STAND_INS, 'pdb-dev', '').url).toBe(`${BASE}/pdb-dev/cif/PDBDEV_00000000.cif`);
  });

  it('keeps a typed ID inside its path segment', () => {
    expect(structureRequest(STAND_INS, 'pdb', '../../account/x?y#z').url).toBe(
      `${BASE}/pdb/view/..%2F..%2Faccount%2Fx%3Fy%23z.cif`,
    );
  });

  it('does not double the slash after a base that ends in one', () => {
    expect(structureRequest({ structureBase: BASE + '/', structureArchives: {} }, 'pdb', '1TII').url).toBe(
      `${BASE}/pdb/view/1TII.cif`,
    );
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
