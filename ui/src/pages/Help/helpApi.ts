import { supportService } from '../../services';
import { currentLanguage } from '../../i18n';
import { readCatalogue, type FunctionEntry } from './catalogue';

export const FUNCTION_DOC_PATH = '/release/lumora-serverless/get_function_doc';

/** The request cache's name for the catalogue. */
export const FUNCTION_DOC_KEY = ['functionDoc'] as const;

/** How long the last catalogue stays cached after the page closes. */
export const FUNCTION_DOC_CACHE_MS = 5 * 60 * 1000;

/** Fetches the catalogue in the language in force when the fetch starts. */
export async function fetchFunctionDoc(): Promise<FunctionEntry[]> {
  return readCatalogue(await supportService.post(FUNCTION_DOC_PATH, { lang: currentLanguage() }));
}
