// Rules of the slide upload page. Pure.

export const SLIDE_MEDIA_TYPE = 'application/vnd.openxmlformats-officedocument.presentationml.presentation';
export const PNG_MEDIA_TYPE = 'image/png';
export const MAX_SLIDE_NAME = 20;

/** The alerts of the form checks (fixed texts). */
export const ALERT = {
  noSlide: '请先上传幻灯片',
  noName: '请先输入幻灯片名称',
  noFolder: '请先选择上传文件夹',
  nameTooLong: '幻灯片名称过长',
} as const;

/** A payload text: "data:", the media type, ";base64," and the base64 of the whole file. */
export function payloadText(mediaType: string, base64: string): string {
  return `data:${mediaType};base64,${base64}`;
}

/** The upload size of a payload text in megabytes: its length (prefix included) × 0.75 / 1024 / 1024. */
export function estimateMb(payload: string): number {
  return (payload.length * 0.75) / 1024 / 1024;
}

export interface UploadForm {
  /** A slide file has been received. */
  hasSlide: boolean;
  name: string;
  folder: string;
}

/** Numbers of the storage usage as the service sends them. */
export function freeMb(current: number | string, max: number | string): number {
  return Number(max) - Number(current);
}

/** The first form check that fails, as its alert, or null. The storage check runs before these. */
export function formProblem(form: UploadForm): string | null {
  if (!form.hasSlide) return ALERT.noSlide;
  if (form.name === '') return ALERT.noName;
  if (form.folder === '') return ALERT.noFolder;
  if ([...form.name].length > MAX_SLIDE_NAME) return ALERT.nameTooLong;
  return null;
}
