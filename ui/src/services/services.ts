// The remote services, one client each, with the headers their calls carry
// unless a call says otherwise. Page-specific calls live in the page
// folders, over these clients.
import { BASE_ADDR, hostConfig, MATERIAL_ADDR } from '../host';
import { createClient } from './client';

const ENVELOPE = { envelope: true, auth: true, language: true, contentType: true };
const PLAIN = { envelope: false, auth: false, language: true, contentType: true };

/** Account service: accounts, profiles, AI erase (envelope replies). */
export const accountService = createClient(BASE_ADDR, ENVELOPE);
/** Material service: library, favourites, personal space (envelope replies). */
export const materialService = createClient(MATERIAL_ADDR, ENVELOPE);
/** Palette service: palette collection and colour extraction. */
export const paletteService = createClient(() => hostConfig().paletteBase, PLAIN);
/** Support service: help catalogue and feedback. */
export const supportService = createClient(() => hostConfig().supportBase, PLAIN);
/** The version manifest (one address, no base path). */
export const siteService = createClient(() => hostConfig().versionManifest, PLAIN);
/**
 * Whole addresses from elsewhere (an image the add-in names, a next-page link
 * of a listing): no base, and no headers unless the call asks for them.
 */
export const addressService = createClient(() => '', {
  envelope: false,
  auth: false,
  language: false,
  contentType: false,
});
