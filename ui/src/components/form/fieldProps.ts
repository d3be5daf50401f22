import type { UseFormRegisterReturn } from 'react-hook-form';

/** react-hook-form's registration in the shape MUI's TextField takes (`inputRef`, not `ref`). */
export function fieldProps<N extends string>({ ref, ...rest }: UseFormRegisterReturn<N>) {
  return { ...rest, inputRef: ref };
}
