import type { FieldError, FieldErrors, FieldValues, Resolver } from 'react-hook-form';
import type { z } from './zod';

/**
 * Connects a zod schema to react-hook-form. The forms are flat, so each issue
 * marks the field named by its first path element; the form root otherwise.
 * Field rule breaks carry no text the pages show: only the outline changes.
 */
export function zodResolver<In extends FieldValues, Out extends FieldValues>(
  schema: z.ZodMiniType<Out, In>,
): Resolver<In, unknown, Out> {
  return async (values) => {
    const result = await schema.safeParseAsync(values);
    if (result.success) return { values: result.data, errors: {} };
    const errors: Record<string, FieldError> = {};
    for (const issue of result.error.issues) {
      const name = issue.path.length > 0 ? String(issue.path[0]) : 'root';
      errors[name] ??= { type: issue.code, message: issue.message };
    }
    return { values: {}, errors: errors as FieldErrors<In> };
  };
}
