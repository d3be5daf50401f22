// The four candidate palettes derived from the colours the service extracted.

/** What every plan holds when no colour could be extracted: red, green, blue and grey. */
export const FALLBACK_COLORS = ['#ff0000', '#00ff00', '#0000ff', '#999999'] as const;
/** Colours in a plan drawn from a longer list. */
export const PLAN_SIZE = 5;
export const PLAN_COUNT = 4;

/** `count` entries of `list` drawn without repetition, in random order. */
function draw(list: readonly string[], count: number, random: () => number): string[] {
  const pool = [...list];
  const out: string[] = [];
  while (out.length < count && pool.length > 0) {
    const i = Math.floor(random() * pool.length);
    out.push(...pool.splice(Math.min(i, pool.length - 1), 1));
  }
  return out;
}

/**
 * Plans 0 to 3 from the extracted colours: the fixed fallback when there are
 * none; the list itself when it has one to five; otherwise the first five,
 * the last five, and two independent random draws of five.
 */
export function makeCandidates(colors: readonly string[], random: () => number = Math.random): string[][] {
  if (colors.length === 0) return Array.from({ length: PLAN_COUNT }, () => [...FALLBACK_COLORS]);
  if (colors.length <= PLAN_SIZE) return Array.from({ length: PLAN_COUNT }, () => [...colors]);
  return [
    colors.slice(0, PLAN_SIZE),
    colors.slice(-PLAN_SIZE),
    draw(colors, PLAN_SIZE, random),
    draw(colors, PLAN_SIZE, random),
  ];
}

function shuffled(list: readonly string[], random: () => number): string[] {
  return draw(list, list.length, random);
}

const sameColour = (a: string, b: string) => a.trim().toLowerCase() === b.trim().toLowerCase();

/**
 * A plan with its unlocked colours drawn again from `pool` (the colours taken
 * from the picture) and its locked ones left where they are. New colours come
 * first: ones the plan does not show yet, then the unlocked ones it showed;
 * never a colour a lock holds. A place the pool cannot fill keeps its colour.
 */
export function regeneratePlan(
  plan: readonly string[],
  locked: readonly boolean[],
  pool: readonly string[],
  random: () => number = Math.random,
): string[] {
  const kept = plan.filter((_, i) => locked[i]);
  const free = [...new Set(pool)].filter((c) => !kept.some((k) => sameColour(k, c)));
  const shown = plan.filter((_, i) => !locked[i]);
  const fresh = free.filter((c) => !shown.some((s) => sameColour(s, c)));
  const again = free.filter((c) => shown.some((s) => sameColour(s, c)));
  const order = [...shuffled(fresh, random), ...shuffled(again, random)];
  return plan.map((colour, i) => (locked[i] ? colour : (order.shift() ?? colour)));
}
