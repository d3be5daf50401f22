import { message } from '../notices';

export { message, MessageType, showMessage } from '../notices';

/** The three notice functions, for components. */
export function useMessage(): typeof message {
  return message;
}
