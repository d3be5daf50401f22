import { useCallback, useEffect, useRef, useState } from 'react';
import { toAddinMessage } from '../../addin/wire';
import { logError, STORE_KEYS } from '../../host';
import { useStoredSetting } from '../../hooks/useStoredSetting';
import { joinFlags, parseFlags, QUICK_TOOL_COUNT, TOOL_COUNT, type ToolFlags } from './toolRules';

export const SCOPE = 'setting';

const ALL_ON: ToolFlags = { tools: parseFlags('', TOOL_COUNT), quick: parseFlags('', QUICK_TOOL_COUNT) };

export interface ToolSettings {
  flags: ToolFlags;
  /** The flags are known (from the window's last view of them, or read). */
  loaded: boolean;
  /** Shows `next`, stores both strings and tells the add-in. */
  apply: (next: ToolFlags) => void;
  /** Resolves once every change made so far has been stored and sent. */
  settled: () => Promise<void>;
}

function sameFlags(a: ToolFlags, b: ToolFlags): boolean {
  return joinFlags(a.tools) === joinFlags(b.tools) && joinFlags(a.quick) === joinFlags(b.quick);
}

/**
 * The tool choices of the settings page. They follow the store (the first
 * read and later "get-store" notices from any window); every change and the
 * first read are written back as both strings and then sent to the add-in as
 * tool visibility, quick tools and activate window, in that order. Changes
 * are handled one after the other so the add-in hears them in click order.
 */
export function useToolSettings(send: (message: string) => void): ToolSettings {
  const tools = useStoredSetting(STORE_KEYS.tools, joinFlags(ALL_ON.tools));
  const quick = useStoredSetting(STORE_KEYS.quickTools, joinFlags(ALL_ON.quick));
  const setTools = tools.set;
  const setQuick = quick.set;
  const loaded = tools.loaded && quick.loaded;
  const fresh = tools.fresh && quick.fresh;
  const stored = useCallback(
    (): ToolFlags => ({ tools: parseFlags(tools.value, TOOL_COUNT), quick: parseFlags(quick.value, QUICK_TOOL_COUNT) }),
    [tools.value, quick.value],
  );
  // What the window knew of both keys shows from the first render.
  const [flags, setFlags] = useState<ToolFlags>(() => (loaded ? stored() : ALL_ON));
  const chain = useRef<Promise<void>>(Promise.resolve());
  // Own writes come back as "get-store" notices; while any is on its way the
  // page already shows a newer choice than the notice carries.
  const writing = useRef(0);
  const announced = useRef(false);

  const apply = useCallback(
    (next: ToolFlags) => {
      setFlags(next);
      // A change the user makes before the first read answers tells the add-in itself.
      announced.current = true;
      writing.current++;
      chain.current = chain.current.then(async () => {
        try {
          await setTools(joinFlags(next.tools)).catch((err: unknown) => logError(SCOPE, 'storing tools failed', err));
          await setQuick(joinFlags(next.quick)).catch((err: unknown) =>
            logError(SCOPE, 'storing quickTools failed', err),
          );
        } finally {
          writing.current--;
        }
        send(toAddinMessage.setVisibleEditTools(next.tools));
        send(toAddinMessage.setQuickTools(next.quick));
        send(toAddinMessage.activateWindow());
      });
    },
    [send, setTools, setQuick],
  );

  useEffect(() => {
    if (!loaded || writing.current > 0) return;
    // Only the read's own answer is written back and told to the add-in.
    if (!announced.current && fresh) {
      announced.current = true;
      apply(stored());
    } else {
      const next = stored();
      setFlags((shown) => (sameFlags(shown, next) ? shown : next));
    }
  }, [loaded, fresh, stored, apply]);

  const settled = useCallback(() => chain.current, []);
  return { flags, loaded, apply, settled };
}
