// What the palette generator does, apart from how it looks: the picture
// (a file or the selected shape), the extraction, the four candidates with
// their colour-vision checks, and the insertion. The view only draws it.

import { useCallback, useMemo, useRef, useState } from 'react';
import { useTranslation } from 'react-i18next';
import { AddinRequestSuperseded, AddinRequestTimeout, useAddinRequest } from '../../addin/useAddinRequest';
import { toAddinMessage } from '../../addin/wire';
import { fs, hostLog } from '../../host';
import { message } from '../../notices';
import { failureText } from '../../services';
import { checkPalette, compareSafety, type PaletteVision } from '../../utils/colourVision';
import { FALLBACK_COLORS, makeCandidates, regeneratePlan } from './candidates';
import { extractColors } from './extractApi';
import { preparePicture } from './preparePicture';

/** Log scope of this page's failures. */
export const LOG_SCOPE = 'palette-generator';
/** How long the network-error and fallback notices stay. */
const SHORT_NOTICE_MS = 1500;
/** Name of the file a shape's picture is wrapped in. */
const SHAPE_FILE_NAME = 'tmp.png';
const PNG_SIGNATURE = [0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a];

function isPng(bytes: Uint8Array): boolean {
  return PNG_SIGNATURE.every((b, i) => bytes[i] === b);
}

/** One candidate palette as the page shows it. */
export interface Candidate {
  /** Its plan number (0 to 3), whatever place it is shown in. */
  plan: number;
  colours: string[];
  vision: PaletteVision;
  /** Per colour: held in place when the plan is drawn again. */
  locked: boolean[];
}

export interface CandidateOrder {
  candidates: Candidate[];
  /** Safe ones were asked for first, and there is none: the plans keep their order. */
  noneSafe: boolean;
}

/**
 * The candidates in plan order, or safest first (fewest kinds of colour
 * vision losing a pair, then the widest smallest difference; ties keep plan
 * order). With no safe candidate at all they keep plan order, and say so.
 */
export function orderCandidates(
  plans: readonly string[][],
  preferSafe: boolean,
  locks: readonly (readonly boolean[])[] = [],
): CandidateOrder {
  const candidates = plans.map((colours, plan) => ({
    plan,
    colours,
    vision: checkPalette(colours),
    locked: colours.map((_, i) => locks[plan]?.[i] ?? false),
  }));
  if (!preferSafe) return { candidates, noneSafe: false };
  if (!candidates.some((c) => c.vision.safe)) return { candidates, noneSafe: true };
  return { candidates: [...candidates].sort((a, b) => compareSafety(a.vision, b.vision)), noneSafe: false };
}

/** What a plan's unlocked colours are drawn from: the extracted colours, or the fallback when there were none. */
function poolOf(extracted: readonly string[]): readonly string[] {
  return extracted.length > 0 ? extracted : FALLBACK_COLORS;
}

export interface PaletteGeneratorState {
  picture: File | null;
  busy: boolean;
  /** Null until an extraction has given a result for the current picture. */
  candidates: Candidate[] | null;
  /** Safe candidates are preferred, but none of them is safe. */
  noneSafe: boolean;
  preferSafe: boolean;
  setPreferSafe: (on: boolean) => void;
  /** A picture from the drop zone; clears the candidates. */
  takePicture: (file: File) => void;
  removePicture: () => void;
  /** Asks the add-in for the selected shape's picture. */
  takeSelectedShape: () => void;
  generate: () => Promise<void>;
  /** Sends the theme insertion of a candidate's colours. */
  insert: (colours: readonly string[]) => void;
  /** Locks or unlocks one colour of a plan. */
  toggleLock: (plan: number, index: number) => void;
  /** Draws a plan's unlocked colours again from the picture's colours. */
  regenerate: (plan: number) => void;
}

export function usePaletteGenerator(): PaletteGeneratorState {
  const { t } = useTranslation();
  const [picture, setPicture] = useState<File | null>(null);
  const [plans, setPlans] = useState<string[][] | null>(null);
  const [extracted, setExtracted] = useState<string[]>([]);
  const [locks, setLocks] = useState<boolean[][]>([]);
  const [busy, setBusy] = useState(false);
  const [preferSafe, setPreferSafe] = useState(false);
  // Counts picture changes, so an extraction that ends after its picture
  // was removed or replaced shows nothing.
  const pictureVersion = useRef(0);

  const networkError = useCallback(
    (err: unknown) => {
      hostLog(LOG_SCOPE, failureText(err));
      message.error(t('Network error occurred. Please try again.'), SHORT_NOTICE_MS);
    },
    [t],
  );

  const changePicture = useCallback((file: File | null) => {
    pictureVersion.current++;
    setPicture(file);
    setPlans(null);
    setLocks([]);
  }, []);

  const readShape = useCallback(
    async (path: string) => {
      if (path === '') return;
      try {
        const bytes = await fs.readFile(path);
        if (!isPng(bytes)) throw new Error(`${path} is not a PNG picture`);
        changePicture(new File([new Uint8Array(bytes)], SHAPE_FILE_NAME, { type: 'image/png' }));
      } catch (err) {
        networkError(err);
      }
    },
    [changePicture, networkError],
  );

  // Every picture message is the selected shape, asked for or not.
  const addin = useAddinRequest({
    onMessage: (parsed, raw) => {
      if (parsed.kind === 'picture' || parsed.kind === 'slide') void readShape(raw.slice(1));
    },
  });
  const { getShape, send } = addin;

  const takeSelectedShape = useCallback(() => {
    getShape().then(readShape, (err: unknown) => {
      // A time-out has shown its notice; a newer request or leaving the page needs none.
      if (!(err instanceof AddinRequestTimeout) && !(err instanceof AddinRequestSuperseded)) networkError(err);
    });
  }, [getShape, readShape, networkError]);

  const generate = async () => {
    if (!picture || busy) return;
    const version = pictureVersion.current;
    setBusy(true);
    try {
      const image = await preparePicture(picture);
      const colors = await extractColors(image);
      if (version !== pictureVersion.current) return;
      const fresh = makeCandidates(colors);
      setExtracted(colors);
      // Locked colours stay where they are in the new plans.
      setPlans((old) =>
        fresh.map((plan, i) => {
          const before = old?.[i];
          const held = locks[i];
          return before && held?.some(Boolean) ? regeneratePlan(before, held, poolOf(colors)) : plan;
        }),
      );
      if (colors.length === 0) {
        message.error(
          t('We provide you with predefined color since no color can be extracted from this image'),
          SHORT_NOTICE_MS,
        );
      }
    } catch (err) {
      networkError(err);
    } finally {
      setBusy(false);
    }
  };

  const order = useMemo(() => (plans ? orderCandidates(plans, preferSafe, locks) : null), [plans, preferSafe, locks]);

  const toggleLock = useCallback((plan: number, index: number) => {
    setLocks((all) => {
      const next = [...all];
      const row = [...(next[plan] ?? [])];
      row[index] = !row[index];
      next[plan] = row;
      return next;
    });
  }, []);

  const regenerate = useCallback(
    (plan: number) => {
      setPlans((all) => {
        const current = all?.[plan];
        if (!all || !current) return all;
        const next = [...all];
        next[plan] = regeneratePlan(current, locks[plan] ?? [], poolOf(extracted));
        return next;
      });
    },
    [extracted, locks],
  );

  return {
    picture,
    busy,
    candidates: order?.candidates ?? null,
    noneSafe: order?.noneSafe ?? false,
    preferSafe,
    setPreferSafe,
    takePicture: changePicture,
    removePicture: useCallback(() => changePicture(null), [changePicture]),
    takeSelectedShape,
    generate,
    insert: (colours) => send(toAddinMessage.insertTheme(colours)),
    toggleLock,
    regenerate,
  };
}
