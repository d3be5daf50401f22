// The remote services, one client each. Page-specific calls live in the page
// folders, over these clients.

import { BASE_ADDR, hostConfig, MATERIAL_ADDR } from '../host';
import { createClient } from './client';

/** Account service: accounts, profiles, AI erase (envelope replies). */
export const accountService = createClient(BASE_ADDR, { envelope: true });
/** Material service: library, favourites, personal space (envelope replies). */
export const materialService = createClient(MATERIAL_ADDR, { envelope: true });
/** Palette service: palette collection and colour extraction. */
export const paletteService = createClient(() => hostConfig().paletteBase, { envelope: false });
/** Support service: help catalogue and feedback. */
export const supportService = createClient(() => hostConfig().supportBase, { envelope: false });
/** The version manifest (one address, no base path). */
export const siteService = createClient(() => hostConfig().versionManifest, { envelope: false });
/** Public structure archives. */
export const archivesService = createClient(() => hostConfig().structureBase, { envelope: false });

export { createClient, ServiceError, type CallOptions, type Query, type ServiceClient } from './client';
export { FetchData, withQuery, type Method, type ServiceReply } from './request';
export { failureText } from './headers';
export { useServiceMutation, useServiceQuery, retryDelay, SERVICE_RETRY } from './query';
