// Generated material library: the category tree and a few hundred materials
// with pictures drawn on request. Everything comes from a fixed seed.
import { rng, pick, int, type Rng } from '../prng.js';
import { blank, encodePng, fillEllipse, fillPolygon, fillRect, hexToRgba } from '../images.js';

type Label = [zh: string, en: string];
interface Leaf {
  code: string;
  label: Label;
}
interface Node {
  code: string;
  label: Label;
  children: (Node | Leaf)[];
}

function leaf(code: string, zh: string, en: string): Leaf {
  return { code, label: [zh, en] };
}
function node(code: string, zh: string, en: string, children: (Node | Leaf)[]): Node {
  return { code, label: [zh, en], children };
}

/** Top-level codes in display order; the index is the add-in's category digit. */
export const TOP_CODES = ['L_CT', 'L_P', 'L_NA', 'L_M', 'L_C', 'L_HA', 'L_MS', 'L_GI'] as const;
type Top = (typeof TOP_CODES)[number];

export const TREE: Node[] = [
  node('L_CT', '细胞与组织', 'Cells and Tissues', [
    node('L_CT_C', '细胞', 'Cells', [
      leaf('L_CT_C_N', '神经细胞', 'Neurons'),
      leaf('L_CT_C_B', '血细胞', 'Blood cells'),
      leaf('L_CT_C_E', '上皮细胞', 'Epithelial cells'),
    ]),
    node('L_CT_T', '组织', 'Tissues', [
      leaf('L_CT_T_M', '肌肉组织', 'Muscle tissue'),
      leaf('L_CT_T_C', '结缔组织', 'Connective tissue'),
    ]),
    node('L_CT_O', '细胞器', 'Organelles', [
      node('L_CT_O_E', '内膜系统', 'Endomembrane system', [
        leaf('L_CT_O_E_G', '高尔基体', 'Golgi apparatus'),
        leaf('L_CT_O_E_R', '内质网', 'Endoplasmic reticulum'),
      ]),
      node('L_CT_O_P', '能量细胞器', 'Energy organelles', [
        leaf('L_CT_O_P_M', '线粒体', 'Mitochondria'),
        leaf('L_CT_O_P_C', '叶绿体', 'Chloroplasts'),
      ]),
    ]),
  ]),
  node('L_P', '蛋白质', 'Proteins', [
    node('L_P_E', '酶', 'Enzymes', [leaf('L_P_E_H', '水解酶', 'Hydrolases'), leaf('L_P_E_K', '激酶', 'Kinases')]),
    node('L_P_R', '受体', 'Receptors', [
      leaf('L_P_R_G', 'G蛋白偶联受体', 'GPCRs'),
      leaf('L_P_R_I', '离子通道', 'Ion channels'),
    ]),
    node('L_P_A', '抗体', 'Antibodies', [leaf('L_P_A_G', 'IgG', 'IgG'), leaf('L_P_A_F', 'Fab片段', 'Fab fragments')]),
  ]),
  node('L_NA', '核酸', 'Nucleic Acids', [
    leaf('L_NA_D', 'DNA', 'DNA'),
    leaf('L_NA_R', 'RNA', 'RNA'),
    leaf('L_NA_C', '染色体', 'Chromosomes'),
  ]),
  node('L_M', '膜结构', 'Membranes', [
    leaf('L_M_B', '磷脂双分子层', 'Lipid bilayers'),
    leaf('L_M_V', '囊泡', 'Vesicles'),
  ]),
  node('L_C', '化学', 'Chemicals', [
    leaf('L_C_S', '小分子', 'Small molecules'),
    leaf('L_C_G', '玻璃器皿', 'Glassware'),
  ]),
  node('L_HA', '人体与器官', 'Human Anatomy', [
    node('L_HA_O', '器官', 'Organs', [
      leaf('L_HA_O_H', '心脏', 'Heart'),
      leaf('L_HA_O_L', '肺', 'Lungs'),
      leaf('L_HA_O_B', '大脑', 'Brain'),
    ]),
    node('L_HA_S', '骨骼', 'Skeleton', [leaf('L_HA_S_S', '头骨', 'Skull'), leaf('L_HA_S_L', '长骨', 'Long bones')]),
  ]),
  node('L_MS', '医疗器械', 'Medical Supplies', [
    leaf('L_MS_S', '注射器', 'Syringes'),
    leaf('L_MS_I', '仪器', 'Instruments'),
  ]),
  node('L_GI', '通用物品', 'General Items', [
    leaf('L_GI_A', '箭头', 'Arrows'),
    leaf('L_GI_S', '符号', 'Symbols'),
    leaf('L_GI_L', '实验室', 'Laboratory'),
  ]),
];

function isNode(x: Node | Leaf): x is Node {
  return 'children' in x;
}

/** The bare category object: "code,label" keys, nested objects or leaf arrays. */
export function categoryTree(lang: 'zh' | 'en'): Record<string, unknown> {
  const li = lang === 'en' ? 1 : 0;
  const key = (x: Node | Leaf) => `${x.code},${x.label[li]}`;
  // A node holds either only leaves (an array) or only sub-categories (an object).
  const build = (n: Node): Record<string, unknown> | string[] =>
    n.children.every((c) => !isNode(c))
      ? n.children.map(key)
      : Object.fromEntries(n.children.filter(isNode).map((c) => [key(c), build(c)]));
  return Object.fromEntries(TREE.map((n) => [key(n), build(n)]));
}

/** Every leaf with the codes on its path from the top (top first). */
function leavesWithPath(): { leaf: Leaf; path: string[]; top: Top }[] {
  const out: { leaf: Leaf; path: string[]; top: Top }[] = [];
  const walk = (x: Node | Leaf, path: string[], top: Top) => {
    const p = [...path, x.code];
    if (isNode(x)) x.children.forEach((c) => walk(c, p, top));
    else out.push({ leaf: x, path: p, top });
  };
  TREE.forEach((t) => walk(t, [], t.code as Top));
  return out;
}

export interface Material {
  id: number;
  nameZh: string;
  nameEn: string;
  subject: string;
  /** Category codes from the top level down to the leaf. */
  categories: string[];
  top: Top;
  tags: string[];
  source?: string;
  creator?: string;
  protocal?: string;
  width?: number;
  height?: number;
  color: string;
  accent: string;
  /** Which files exist: 2 gives preview + SVG file, 3 adds a PNG file. */
  paths: 2 | 3;
  downloads: number;
}

const ADJ: Label[] = [
  ['蓝色', 'Blue'],
  ['红色', 'Red'],
  ['绿色', 'Green'],
  ['扁平', 'Flat'],
  ['立体', '3D'],
  ['简约', 'Simple'],
  ['写实', 'Realistic'],
  ['卡通', 'Cartoon'],
  ['半透明', 'Translucent'],
  ['线条', 'Outline'],
];
const STYLES = ['flat', 'outline', 'gradient', 'sketch'];
const SOURCES = ['LUMORA Library', 'Open Bio Art', 'Community Upload'];
const CREATORS = ['Lin Wei', 'A. Novak', 'Zhang Min', 'R. Okafor'];
const LICENCES = ['CC BY 4.0', 'CC0 1.0', 'CC BY-SA 4.0', 'LUMORA Standard'];
const COLORS = [
  '#0052D9',
  '#E34D59',
  '#00A870',
  '#ED7B2F',
  '#8E56DD',
  '#0594FA',
  '#F5BA18',
  '#029CD4',
  '#D4E3FC',
  '#FF7F9F',
];

export const MATERIAL_COUNT = 320;

export function generateMaterials(seed = 20241210): Material[] {
  const r: Rng = rng(seed);
  const leaves = leavesWithPath();
  const out: Material[] = [];
  for (let i = 0; i < MATERIAL_COUNT; i++) {
    const { leaf: lf, path, top } = leaves[i % leaves.length];
    const adj = pick(r, ADJ);
    const serial = Math.floor(i / leaves.length) + 1;
    const named = r() > 0.02;
    const m: Material = {
      id: 10001 + i,
      nameZh: named ? `${adj[0]}${lf.label[0]}${serial}` : '',
      nameEn: named ? `${adj[1]} ${lf.label[1]} ${serial}` : '',
      subject: 'LIFE',
      categories: path,
      top,
      tags: ['LIFE', top, lf.label[0], lf.label[1], adj[0], adj[1], pick(r, STYLES)],
      color: pick(r, COLORS),
      accent: pick(r, COLORS),
      paths: r() < 0.4 ? 3 : 2,
      downloads: int(r, 0, 500),
    };
    if (r() < 0.85) m.source = pick(r, SOURCES);
    if (r() < 0.6) m.creator = pick(r, CREATORS);
    if (r() < 0.9) m.protocal = pick(r, LICENCES);
    if (r() < 0.7) {
      m.width = pick(r, [256, 320, 400, 512]);
      m.height = pick(r, [256, 320, 400, 512]);
    }
    out.push(m);
  }
  return out;
}

/** The record as the listing sends it. */
export function materialRecord(m: Material, base: string, lang: 'zh' | 'en'): Record<string, unknown> {
  const dir = `${base}/media/mtl/${m.id}`;
  const actual_paths = [`${dir}/preview.svg`, `${dir}/file.svg`];
  if (m.paths === 3) actual_paths.push(`${dir}/file.png`);
  const rec: Record<string, unknown> = {
    id: m.id,
    name: lang === 'en' ? m.nameEn : m.nameZh,
    actual_paths,
    url: `${dir}/preview.svg`,
    tags: m.tags,
    download_count: m.downloads,
  };
  for (const k of ['source', 'creator', 'protocal', 'width', 'height'] as const) if (m[k] !== undefined) rec[k] = m[k];
  return rec;
}

/** Vector picture of a material; the shape follows its top-level category. */
export function materialSvg(m: Material, size = 256): string {
  const c = m.color;
  const a = m.accent;
  const shapes: Record<Top, string> = {
    L_CT: `<circle cx="128" cy="128" r="100" fill="${c}" opacity="0.8"/><circle cx="150" cy="110" r="36" fill="${a}"/>`,
    L_P: `<circle cx="100" cy="110" r="55" fill="${c}"/><circle cx="160" cy="100" r="45" fill="${a}"/><circle cx="135" cy="165" r="50" fill="${c}" opacity="0.7"/>`,
    L_NA: `<path d="M70 20 C190 70 66 120 186 170 S70 236 120 250" stroke="${c}" stroke-width="14" fill="none"/><path d="M186 20 C66 70 190 120 70 170 S186 236 136 250" stroke="${a}" stroke-width="14" fill="none"/>`,
    L_M: `<rect x="20" y="90" width="216" height="28" rx="14" fill="${c}"/><rect x="20" y="138" width="216" height="28" rx="14" fill="${a}"/>`,
    L_C: `<polygon points="128,28 215,78 215,178 128,228 41,178 41,78" fill="none" stroke="${c}" stroke-width="14"/><circle cx="128" cy="128" r="30" fill="${a}"/>`,
    L_HA: `<path d="M128 220 L40 120 A48 48 0 0 1 128 70 A48 48 0 0 1 216 120 Z" fill="${c}"/>`,
    L_MS: `<rect x="40" y="108" width="150" height="40" rx="6" fill="${c}"/><rect x="190" y="122" width="46" height="12" fill="${a}"/><rect x="20" y="98" width="20" height="60" fill="${a}"/>`,
    L_GI: `<rect x="38" y="38" width="180" height="180" rx="36" fill="${c}"/><path d="M80 128 H170 M140 96 L172 128 L140 160" stroke="#fff" stroke-width="14" fill="none"/>`,
  };
  return `<svg xmlns="http://www.w3.org/2000/svg" width="${size}" height="${size}" viewBox="0 0 256 256">${shapes[m.top]}</svg>`;
}

/** Raster picture of a material, drawn with the same layout as the vector one. */
export function materialPng(m: Material): Buffer {
  const w = m.width ?? 256;
  const h = m.height ?? 256;
  const bm = blank(w, h);
  const c = hexToRgba(m.color);
  const a = hexToRgba(m.accent);
  const s = Math.min(w, h) / 256;
  const ox = (w - 256 * s) / 2;
  const oy = (h - 256 * s) / 2;
  const X = (v: number) => ox + v * s;
  const Y = (v: number) => oy + v * s;
  switch (m.top) {
    case 'L_CT':
      fillEllipse(bm, X(128), Y(128), 100 * s, 100 * s, c);
      fillEllipse(bm, X(150), Y(110), 36 * s, 36 * s, a);
      break;
    case 'L_P':
      fillEllipse(bm, X(100), Y(110), 55 * s, 55 * s, c);
      fillEllipse(bm, X(160), Y(100), 45 * s, 45 * s, a);
      fillEllipse(bm, X(135), Y(165), 50 * s, 50 * s, c);
      break;
    case 'L_NA':
      for (let t = 0; t <= 1; t += 0.002) {
        const y = 20 + t * 230;
        const dx = Math.sin(t * Math.PI * 4) * 60;
        fillEllipse(bm, X(128 + dx), Y(y), 7 * s, 7 * s, c);
        fillEllipse(bm, X(128 - dx), Y(y), 7 * s, 7 * s, a);
      }
      break;
    case 'L_M':
      fillRect(bm, X(20), Y(90), 216 * s, 28 * s, c);
      fillRect(bm, X(20), Y(138), 216 * s, 28 * s, a);
      break;
    case 'L_C':
      fillPolygon(
        bm,
        [
          [128, 28],
          [215, 78],
          [215, 178],
          [128, 228],
          [41, 178],
          [41, 78],
        ].map(([x, y]) => [X(x), Y(y)] as [number, number]),
        c,
      );
      fillEllipse(bm, X(128), Y(128), 30 * s, 30 * s, a);
      break;
    case 'L_HA':
      fillEllipse(bm, X(88), Y(110), 48 * s, 44 * s, c);
      fillEllipse(bm, X(168), Y(110), 48 * s, 44 * s, c);
      fillPolygon(
        bm,
        [
          [42, 124],
          [214, 124],
          [128, 222],
        ].map(([x, y]) => [X(x), Y(y)] as [number, number]),
        c,
      );
      break;
    case 'L_MS':
      fillRect(bm, X(40), Y(108), 150 * s, 40 * s, c);
      fillRect(bm, X(190), Y(122), 46 * s, 12 * s, a);
      fillRect(bm, X(20), Y(98), 20 * s, 60 * s, a);
      break;
    case 'L_GI':
      fillRect(bm, X(38), Y(38), 180 * s, 180 * s, c);
      fillRect(bm, X(80), Y(121), 90 * s, 14 * s, hexToRgba('#ffffff'));
      break;
  }
  return encodePng(bm);
}
