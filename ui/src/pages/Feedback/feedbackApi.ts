import { supportService } from '../../services';
import { contentOfDataUrl, FEEDBACK_PATH, type FeedbackBody } from './feedbackRules';

/** Sends one feedback to the support service; its reply carries nothing the page reads. */
export async function sendFeedback(body: FeedbackBody): Promise<void> {
  await supportService.post(FEEDBACK_PATH, body);
}

/** Reads a chosen file as the base64 text of its data address (after the first comma). */
export function readFileContent(file: File): Promise<string> {
  return new Promise((resolve, reject) => {
    const reader = new FileReader();
    reader.onload = () => {
      resolve(contentOfDataUrl(typeof reader.result === 'string' ? reader.result : ''));
    };
    reader.onerror = () => reject(reader.error ?? new Error(`cannot read ${file.name}`));
    reader.readAsDataURL(file);
  });
}
