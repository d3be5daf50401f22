// The one way to call a remote service: the clients below (services.ts),
// built by createClient (client.ts). FetchData and the personal space are
// helpers over them. The sign-in token reaches them only through
// `provideToken`; this folder reads no store.
export {
  accountService,
  addressService,
  materialService,
  paletteService,
  siteService,
  supportService,
} from './services';
export {
  createClient,
  provideToken,
  ServiceError,
  withQuery,
  type CallOptions,
  type ClientRules,
  type Method,
  type Query,
  type ServiceClient,
  type ServiceReply,
  type TokenProvider,
} from './client';
export { FetchData } from './request';
export { sendCode } from './verificationCode';
export { failureText, isRefusal, parseJsonBody, readEnvelope, serviceText, UnreadableReply } from './replies';
export { useServiceMutation, useServiceQuery, retryDelay, SERVICE_RETRY } from './query';
