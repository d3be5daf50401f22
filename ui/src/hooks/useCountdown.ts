import { useEffect, useState } from 'react';

/**
 * Whole seconds left before the code button is ready again; 0 when idle.
 * `start(n)` sets it to n, and it falls by one every second down to 0.
 */
export function useCountdown(): [seconds: number, start: (from: number) => void] {
  const [seconds, setSeconds] = useState(0);
  useEffect(() => {
    if (seconds <= 0) return;
    const timer = setTimeout(() => setSeconds((s) => s - 1), 1000);
    return () => clearTimeout(timer);
  }, [seconds]);
  return [seconds, setSeconds];
}
