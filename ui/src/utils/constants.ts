// Constants shared by the pages: theme colours, layout ratios, the front
// end's version and the password derivation parameters. Pure values only:
// the add-in's wire codes live in addin/wire.ts, the service addresses in
// host/ (they come from the host's configuration).

// ---- theme -------------------------------------------------------------------

export const PRIMARY_MAIN = '#0052D9';
export const SECONDARY_MAIN = '#F74C43';
// Secondary text: a warm grey dark enough for 4.5:1 on white and on the pages'
// light panels (down to the selected-item blue #DEEBFC).
export const TEXT_SECONDARY = '#6B6969';

// ---- layout ------------------------------------------------------------------

// The pages were laid out on a 1366 x 768 screen; sizes that follow the
// screen are written as a reference size times one of these ratios.
export const deviceWidth: number = typeof window !== 'undefined' ? window.screen.width : 0;
export const deviceHidth: number = typeof window !== 'undefined' ? window.screen.height : 0;
export const ratioWidth = deviceWidth / 1366;
export const ratioHeight = deviceHidth / 768;

/** The front end's own version, sent by the sign-in requests. */
export const FRONTEND_VERSION = '1.3.2';

// ---- passwords ---------------------------------------------------------------

/**
 * Parameters of the password derivation. The account service stores the
 * derived text, so these must match it; the salt is public by design.
 */
export const Encryption = {
  SALT: 'R7KQ3ZT8PWD2MXV4N',
  ITER_TIMES: 12000,
} as const;
