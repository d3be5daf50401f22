import { MessageType, showMessage } from '../../notices';
import { NOTICE_BOTTOM_PX, NOTICE_DURATION_MS } from './profileConstants';

/** The profile page's notices: bottom centre, 30 px above the lower edge, 2 seconds. */
export const profileNotice = {
  error: (text: string): void => showMessage(MessageType.ERROR, text, NOTICE_BOTTOM_PX, NOTICE_DURATION_MS),
  success: (text: string): void => showMessage(MessageType.SUCCESS, text, NOTICE_BOTTOM_PX, NOTICE_DURATION_MS),
};
