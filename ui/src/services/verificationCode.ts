import { accountService } from './services';

/**
 * GET "/accounts/send_code": asks the account service to send a code to an
 * e-mail address or phone number ("Accept-Language" only); the reply is not
 * read. The sign-in forms and the profile's contact forms both ask for codes.
 */
export async function sendCode(account: string): Promise<void> {
  await accountService.send('GET', '/accounts/send_code', {
    query: { email_or_phone: account },
    auth: false,
    contentType: false,
  });
}
