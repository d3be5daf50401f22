import { useCallback, useEffect, useRef, useState } from 'react';
import { toAddinMessage } from '../../addin/wire';
import { logError, STORE_KEYS } from '../../host';
import { useStoredSetting } from '../../hooks/useStoredSetting';
import { joinFlags, parseFlags, QUICK_TOOL_COUNT, TOOL_COUNT, type ToolFlags } from './toolRules';

export const SCOPE = 'setting';

const ALL_ON: ToolFlags = { tools: parseFlags('', TOOL_COUNT), quick: parseFlags('', QUICK_TOOL_COUNT) };

export interface ToolSettings {
  flags: ToolFlags;
  loaded: boolean;
  /** Shows `next`, stores both strings and tells the add-in. */
  apply: (next: ToolFlags) => void;
  /** Resolves once every change made so far has been stored and sent. */
  settled: () => Promise<void>;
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
  const [flags, setFlags] = useState<ToolFlags>(ALL_ON);
  const chain = useRef<Promise<void>>(Promise.resolve());
  // Own writes come back as "get-store" notices; while any is on its way the
  // page already shows a newer choice than the notice carries.
  const writing = useRef(0);
  const announced = useRef(false);

  const apply = useCallback(
    (next: ToolFlags) => {
      setFlags(next);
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
    const stored = { tools: parseFlags(tools.value, TOOL_COUNT), quick: parseFlags(quick.value, QUICK_TOOL_COUNT) };
    if (!announced.current) {
      announced.current = true;
      apply(stored);
    } else {
      setFlags(stored);
    }
  }, [loaded, tools.value, quick.value, apply]);

  const settled = useCallback(() => chain.current, []);
  return { flags, loaded, apply, settled };
}
