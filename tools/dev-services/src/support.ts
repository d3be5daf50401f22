// Support service stand-in: feedback intake and the function catalogue of the
// help page, in Chinese and English.
import { BadRequest, jsonBody, Router, sendJson, sendText } from './http.js';
import type { Logger } from './server.js';

export interface Feedback {
  time: string;
  user_email: string;
  content: string;
  subject: string;
  attachments: { FileName: string; Content: string }[];
}

/** Largest attachment the feedback page lets through, in bytes. */
export const MAX_ATTACHMENT_BYTES = 1242880;

const EMAIL = /^[^\s@]+@[^\s@]+\.[^\s@]+$/;
const BASE64 = /^(?:[A-Za-z0-9+/]{4})*(?:[A-Za-z0-9+/]{2}==|[A-Za-z0-9+/]{3}=)?$/;
const PNG = Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]);
const JPEG = Buffer.from([0xff, 0xd8, 0xff]);

function text(body: Record<string, unknown>, field: string): string {
  const v = body[field];
  if (typeof v !== 'string') throw new BadRequest(`\`${field}\` must be text.`);
  return v;
}

/**
 * Checks a feedback body the way the page must send it: a contact address,
 * non-empty content, a subject, and attachments of {FileName, Content} whose
 * content is bare base64 (no data-address prefix) of a PNG or JPEG picture
 * within the page's size limit.
 */
export function readFeedback(b: Record<string, unknown>): Omit<Feedback, 'time'> {
  const user_email = text(b, 'user_email');
  if (!EMAIL.test(user_email)) throw new BadRequest('`user_email` must be an e-mail address.');
  const content = text(b, 'content');
  if (content === '') throw new BadRequest('`content` must not be empty.');
  const subject = text(b, 'subject');
  if (!Array.isArray(b.attachments)) throw new BadRequest('`attachments` must be a list.');
  const attachments = b.attachments.map((a: unknown, i: number) => {
    if (a === null || typeof a !== 'object' || Array.isArray(a))
      throw new BadRequest(`attachments[${i}] must be an object.`);
    const r = a as Record<string, unknown>;
    const FileName = typeof r.FileName === 'string' ? r.FileName : '';
    const Content = typeof r.Content === 'string' ? r.Content : '';
    if (FileName === '') throw new BadRequest(`attachments[${i}].FileName must be a file name.`);
    if (Content === '' || !BASE64.test(Content)) {
      throw new BadRequest(`attachments[${i}].Content must be base64 without a data-address prefix.`);
    }
    const bytes = Buffer.from(Content, 'base64');
    if (bytes.length > MAX_ATTACHMENT_BYTES)
      throw new BadRequest(`attachments[${i}] is larger than ${MAX_ATTACHMENT_BYTES} bytes.`);
    if (!bytes.subarray(0, PNG.length).equals(PNG) && !bytes.subarray(0, JPEG.length).equals(JPEG)) {
      throw new BadRequest(`attachments[${i}] is neither a PNG nor a JPEG picture.`);
    }
    return { FileName, Content };
  });
  return { user_email, content, subject, attachments };
}

type Text = [zh: string, en: string];
interface Entry {
  name: Text;
  keywords: Text;
  location: Text;
  description?: Text;
  notes?: Text;
  icon?: string;
}

const ENTRIES: Entry[] = [
  {
    name: ['调色板', 'Palettes'],
    keywords: ['配色，主题，颜色', 'colour，theme，scheme'],
    location: ['功能区 > 颜色工具', 'Ribbon > Colour tools'],
    description: ['浏览配色方案并一键应用为幻灯片主题色。', 'Browse colour schemes and apply one as the slide theme.'],
    icon: 'palette',
  },
  {
    name: ['配色生成器', 'Palette Generator'],
    keywords: ['提取，图片，取色', 'extract，picture，pick'],
    location: ['功能区 > 颜色工具', 'Ribbon > Colour tools'],
    description: [
      '从图片或选中形状中提取主色并生成配色。',
      'Extract main colours from a picture or shape and build palettes.',
    ],
    notes: ['支持 PNG 与 JPEG。', 'PNG and JPEG are supported.'],
    icon: 'generator',
  },
  {
    name: ['随机化', 'Randomizer'],
    keywords: ['随机，颜色，大小，位置', 'random，colour，size，position'],
    location: ['功能区 > 选择工具', 'Ribbon > Select tools'],
    description: [
      '随机改变选中形状的颜色、大小、位置、角度或透明度。',
      'Randomise colour, size, position, angle or transparency of shapes.',
    ],
  },
  {
    name: ['智能选择', 'Smart Selection'],
    keywords: ['选择，相似，反选', 'select，similar，invert'],
    location: ['功能区 > 选择工具', 'Ribbon > Select tools'],
    description: ['按条件选中相似形状，或反向选择。', 'Select similar shapes by criteria, or invert the selection.'],
  },
  {
    name: ['素材库', 'Material Library'],
    keywords: ['素材，图标，插图', 'material，icon，illustration'],
    location: ['功能区 > 素材', 'Ribbon > Materials'],
    description: [
      '按分类浏览和搜索科研插图素材并插入幻灯片。',
      'Browse and search scientific illustrations and insert them.',
    ],
    notes: ['收藏需要登录。', 'Favourites need a signed-in account.'],
    icon: 'library',
  },
  {
    name: ['个人空间', 'Personal Space'],
    keywords: ['上传，文件夹，幻灯片', 'upload，folder，slide'],
    location: ['功能区 > 素材 > 个人空间', 'Ribbon > Materials > Personal space'],
    description: ['管理自己上传的幻灯片与图片。', 'Manage the slides and pictures you uploaded.'],
  },
  {
    name: ['幻灯片上传', 'Slide Upload'],
    keywords: ['上传，幻灯片', 'upload，slide'],
    location: ['个人空间 > 上传', 'Personal space > Upload'],
    description: ['把选中的幻灯片保存到个人空间。', 'Save the selected slide to your personal space.'],
  },
  {
    name: ['AI擦除', 'Smart Erase'],
    keywords: ['擦除，去除，修图', 'erase，remove，retouch'],
    location: ['功能区 > 图像工具', 'Ribbon > Image tools'],
    description: [
      '涂抹图片中不需要的部分，AI 自动填补。',
      'Paint over unwanted parts of a picture and let AI fill them.',
    ],
    icon: 'erase',
  },
  {
    name: ['蛋白质三维结构', '3D Protein'],
    keywords: ['蛋白质，结构，PDB', 'protein，structure，PDB'],
    location: ['功能区 > 图像工具', 'Ribbon > Image tools'],
    description: [
      '从公共结构数据库加载结构并导出图片或模型。',
      'Load structures from public archives and export pictures or models.',
    ],
    notes: ['导出的无背景图片会插入当前幻灯片。', 'The background-free picture is inserted into the slide.'],
    icon: 'protein',
  },
  {
    name: ['图层调整', 'Layer Adjustment'],
    keywords: ['图层，上移，下移', 'layer，forward，backward'],
    location: ['快捷工具', 'Quick tools'],
  },
  {
    name: ['快速调整大小', 'Quick Resize'],
    keywords: ['大小，统一', 'size，match'],
    location: ['快捷工具', 'Quick tools'],
    description: ['把选中形状调整为相同大小。', 'Make the selected shapes the same size.'],
  },
  {
    name: ['快速对齐', 'Quick Align'],
    keywords: ['对齐，分布', 'align，distribute'],
    location: ['快捷工具', 'Quick tools'],
  },
  {
    name: ['形状组合', 'Shape Group'],
    keywords: ['组合，取消组合', 'group，ungroup'],
    location: ['快捷工具', 'Quick tools'],
  },
  {
    name: ['三维旋转', '3D Rotate'],
    keywords: ['旋转，三维', 'rotate，3D'],
    location: ['快捷工具', 'Quick tools'],
    description: ['对形状施加三维旋转效果。', 'Apply a 3D rotation to shapes.'],
  },
];

const ICON_COLORS: Record<string, string> = {
  palette: '#0052D9',
  generator: '#ED7B2F',
  library: '#00A870',
  erase: '#E34D59',
  protein: '#8E56DD',
};

export function functionDoc(lang: string, base: string): Record<string, string>[] {
  const i = lang === 'en' ? 1 : 0;
  return ENTRIES.map((e) => {
    const o: Record<string, string> = { 名称: e.name[i], 关键词: e.keywords[i], 位置: e.location[i] };
    if (e.icon) o['图标'] = `${base}/icons/${e.icon}.svg`;
    if (e.description) o['描述'] = e.description[i];
    if (e.notes) o['更多说明'] = e.notes[i];
    return o;
  });
}

export class SupportService {
  readonly router = new Router();
  feedback: Feedback[] = [];

  constructor(private readonly log: Logger) {
    this.router.post('/release/lumora-serverless/send_feedback', (ctx) => {
      const fb = readFeedback(jsonBody(ctx));
      this.feedback.push({ time: new Date().toISOString(), ...fb });
      this.log.info(`[support] feedback "${fb.subject}" with ${fb.attachments.length} attachment(s)`);
      sendJson(ctx.res, 200, { result: 'ok', code: 0, message: 'Feedback received' });
    });
    this.router.post('/release/lumora-serverless/get_function_doc', (ctx) => {
      const lang = jsonBody(ctx).lang;
      sendJson(ctx.res, 200, { result: functionDoc(typeof lang === 'string' ? lang : '', ctx.base) });
    });
    this.router.get(/^\/icons\/(\w+)\.svg$/, (ctx) => {
      const color = ICON_COLORS[ctx.params[0]];
      if (!color) return sendJson(ctx.res, 404, { message: 'Not found.' });
      sendText(
        ctx.res,
        200,
        `<svg xmlns="http://www.w3.org/2000/svg" width="32" height="32"><rect x="2" y="2" width="28" height="28" rx="7" fill="${color}"/></svg>`,
        'image/svg+xml',
      );
    });
  }

  reset(): void {
    this.feedback = [];
  }
}
