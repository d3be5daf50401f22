import { useEffect, useState } from 'react';
import { fs, logError } from '../../host';

/**
 * Free bytes on the volume of `folder`, asked again whenever `folder` or
 * `check` changes (the page bumps `check` after clearing the cache). Null
 * while unknown: no folder, the answer still on its way, or the host could
 * not tell (logged under `scope`).
 */
export function useFreeSpace(folder: string, check: number, scope: string): number | null {
  const [bytes, setBytes] = useState<number | null>(null);
  useEffect(() => {
    setBytes(null);
    if (folder === '') return;
    let current = true;
    fs.freeSpace(folder)
      .then((free) => {
        if (current) setBytes(free);
      })
      .catch((err: unknown) => logError(scope, `reading the free space of ${folder} failed`, err));
    return () => {
      current = false;
    };
  }, [folder, check, scope]);
  return bytes;
}
