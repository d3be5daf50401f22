import { useRef, type RefObject } from 'react';

/** A ref that always holds the value of the latest render (for callbacks registered once). */
export function useLatest<T>(value: T): RefObject<T> {
  const ref = useRef(value);
  ref.current = value;
  return ref;
}
