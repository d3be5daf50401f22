// What the feedback page sends and the rules of its fields and attachments.

import { z } from '../../components/form/zod';

export const FEEDBACK_PATH = '/release/lumora-serverless/send_feedback';

/** The subject when no category is chosen (fixed text, never translated). */
export const NOT_SELECTED = 'Not Selected';

/** Feedback categories, two rows of three; labels are string-table keys. */
export const CATEGORIES = [
  { id: 's1', label: 'Functional Feedback' },
  { id: 's2', label: 'Content Feedback' },
  { id: 's3', label: 'Bug Feedback' },
  { id: 's4', label: 'Interface Feedback' },
  { id: 's5', label: 'Interaction Feedback' },
  { id: 's6', label: 'Other Questions' },
] as const;
export type CategoryId = (typeof CATEGORIES)[number]['id'];

/** The subject sent: the chosen chip's label as shown, or "Not Selected". */
export function subjectOf(chosen: CategoryId | null, translate: (key: string) => string): string {
  const category = CATEGORIES.find((c) => c.id === chosen);
  return category ? translate(category.label) : NOT_SELECTED;
}

export const SLOT_COUNT = 4;
/** Largest attachment taken, in bytes. */
export const MAX_ATTACHMENT_BYTES = 1242880;
/** Attachment types the upload boxes take. */
export const ACCEPTED_TYPES = { 'image/png': ['.png'], 'image/jpeg': ['.jpg', '.jpeg'] };

/** One attachment as the support service takes it: the bytes in base64, no data-address prefix. */
export interface Attachment {
  FileName: string;
  Content: string;
}

/** What a filled slot holds: the attachment and the picture's type, for showing it. */
export interface SlotImage extends Attachment {
  mime: string;
}

export type Slots = (SlotImage | null)[];

export function emptySlots(): Slots {
  return new Array<SlotImage | null>(SLOT_COUNT).fill(null);
}

/** The filled slots, in slot order, as the service takes them. */
export function attachmentsOf(slots: Slots): Attachment[] {
  return slots
    .filter((slot): slot is SlotImage => slot !== null)
    .map(({ FileName, Content }) => ({ FileName, Content }));
}

/** The slots with `attachment` in slot `index`, or in the first empty slot when `index` is omitted. */
export function placeAttachment(slots: Slots, attachment: SlotImage, index?: number): Slots {
  const at = index ?? slots.indexOf(null);
  if (at < 0 || at >= slots.length) return slots;
  const next = [...slots];
  next[at] = attachment;
  return next;
}

/** The base64 text of a data address: everything after its first comma. */
export function contentOfDataUrl(dataUrl: string): string {
  const comma = dataUrl.indexOf(',');
  return comma < 0 ? '' : dataUrl.slice(comma + 1);
}

// An e-mail address: a local part of the usual characters, then a domain of
// at least two labels; any top-level domain is accepted.
const EMAIL =
  /^[A-Za-z0-9.!#$%&'*+/=?^_`{|}~-]+@[A-Za-z0-9](?:[A-Za-z0-9-]{0,61}[A-Za-z0-9])?(?:\.[A-Za-z0-9](?:[A-Za-z0-9-]{0,61}[A-Za-z0-9])?)+$/;

export const feedbackSchema = z.object({
  feedback: z.string().check(z.minLength(1)),
  email: z.pipe(
    z.string().check(z.regex(EMAIL, { message: 'need to use a valid email' })),
    z.transform((value: string) => value.toLowerCase()),
  ),
});
export type FeedbackInput = z.input<typeof feedbackSchema>;
export type FeedbackValues = z.output<typeof feedbackSchema>;

/** The body of the feedback request. */
export interface FeedbackBody {
  user_email: string;
  content: string;
  attachments: Attachment[];
  subject: string;
}

export function feedbackBody(values: FeedbackValues, slots: Slots, subject: string): FeedbackBody {
  return { user_email: values.email, content: values.feedback, attachments: attachmentsOf(slots), subject };
}
