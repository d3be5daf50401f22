/** Log scope of the personal space page. */
export const SCOPE = 'Personal-Space';
