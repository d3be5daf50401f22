// How the side bar's tree and the add-in choose the category filter. Pure.

/** The entry the expanded list starts with; it names no node. */
export const PLACEHOLDER = '0';

/** Top-level category codes by the add-in's category digit. */
export const CATEGORY_BY_DIGIT: Readonly<Record<string, string>> = {
  '0': 'L_CT',
  '1': 'L_P',
  '2': 'L_NA',
  '3': 'L_M',
  '4': 'L_C',
  '5': 'L_HA',
  '6': 'L_MS',
  '7': 'L_GI',
};

/** The digit last received before any message: it selects nothing. */
export const NO_DIGIT = '8';

export interface TreeState {
  /** Expanded entries, the most recently expanded first. */
  expanded: string[];
  /** The highlighted entry, or null. */
  selected: string | null;
}

export interface Choice {
  tree: TreeState;
  /** The category filter: a code, or "" for none. */
  category: string;
}

export const INITIAL_TREE: TreeState = { expanded: [PLACEHOLDER], selected: null };

/**
 * Expanding or collapsing a node: the newly expanded node goes first, a
 * collapsed one leaves the list; the first entry is selected, and becomes
 * the filter when the list holds two entries or more.
 */
export function toggleNode(tree: TreeState, code: string): Choice {
  const expanded = tree.expanded.includes(code) ? tree.expanded.filter((c) => c !== code) : [code, ...tree.expanded];
  const first = expanded[0] ?? null;
  return {
    tree: { expanded, selected: first },
    category: expanded.length >= 2 && first !== null ? first : '',
  };
}

/** Clicking a leaf's label. */
export function selectLeaf(tree: TreeState, code: string): Choice {
  return { tree: { expanded: tree.expanded, selected: code }, category: code };
}

/** Pressing a top-level icon of the collapsed side bar. */
export function selectTop(code: string): Choice {
  return { tree: { expanded: [code], selected: code }, category: code };
}

/** A category message from the add-in; null when its digit names no category. */
export function chooseFromAddin(digit: string): Choice | null {
  const code = CATEGORY_BY_DIGIT[digit];
  if (!code) return null;
  return { tree: { expanded: [code, PLACEHOLDER], selected: code }, category: code };
}

/** The favourites view collapses the tree and clears its selection. */
export const FAVOURITES_TREE: TreeState = { expanded: [PLACEHOLDER], selected: null };
