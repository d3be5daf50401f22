// The window pages: one route per page, matched exactly. Each page sets its
// window to `width` x `height` logical pixels when it mounts and, where
// `center` is set, centres the window.

import { height as accountHeight, width as accountWidth } from './utils/accountConstants';

export type PageName =
  | 'Palettes'
  | 'PaletteGenerator'
  | 'Randomizer'
  | 'SmartSelection'
  | 'Account'
  | 'Profile'
  | 'PersonalSpace'
  | 'UploadImg'
  | 'OnlineMaterial'
  | 'Uploader'
  | 'SmartErase'
  | 'ProteinVisualization'
  | 'Setting'
  | 'Feedback'
  | 'About'
  | 'Help';

export interface WindowLayout {
  width: number;
  height: number;
  center: boolean;
  alwaysOnTop?: boolean;
}

export interface RouteEntry extends WindowLayout {
  path: string;
  page: PageName;
}

export const ROUTES: readonly RouteEntry[] = [
  { path: '/0', page: 'Palettes', width: 510, height: 700, center: true },
  { path: '/1', page: 'PaletteGenerator', width: 779, height: 446, center: true },
  { path: '/2', page: 'Randomizer', width: 542, height: 447, center: true },
  { path: '/3', page: 'SmartSelection', width: 530, height: 316.88, center: true },
  { path: '/4', page: 'Account', width: accountWidth, height: accountHeight, center: true },
  { path: '/5', page: 'Profile', width: 847, height: 418, center: true },
  { path: '/6', page: 'PersonalSpace', width: 861, height: 465, center: false },
  { path: '/7', page: 'UploadImg', width: 720, height: 480, center: false, alwaysOnTop: true },
  { path: '/online_material', page: 'OnlineMaterial', width: 861, height: 465, center: false },
  { path: '/uploader', page: 'Uploader', width: 550, height: 800, center: true },
  { path: '/a1', page: 'SmartErase', width: 850, height: 692, center: true },
  { path: '/a2', page: 'ProteinVisualization', width: 900, height: 620, center: false },
  { path: '/setting', page: 'Setting', width: 556, height: 446, center: true },
  { path: '/feedback', page: 'Feedback', width: 453, height: 706, center: true },
  { path: '/about', page: 'About', width: 565, height: 302, center: true },
  { path: '/help', page: 'Help', width: 550, height: 489, center: true },
];

export function routeOfPage(page: PageName): RouteEntry {
  const entry = ROUTES.find((r) => r.page === page);
  if (!entry) throw new Error(`no route for page ${page}`);
  return entry;
}
