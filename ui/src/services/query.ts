import {
  useMutation,
  useQuery,
  type QueryKey,
  type UseMutationOptions,
  type UseMutationResult,
  type UseQueryOptions,
  type UseQueryResult,
} from '@tanstack/react-query';

/** Retries of a cached service query: three, after 1, 2 and 4 seconds. */
export const SERVICE_RETRY = 3;

/** Delay before retry `attempt` (0-based): 1 s, 2 s, 4 s, ... capped at 30 s. */
export function retryDelay(attempt: number): number {
  return Math.min(1000 * 2 ** attempt, 30000);
}

/**
 * A cached service query with the usual rules: three retries at 1/2/4 s and
 * a refetch when the window regains focus. Pass `staleTime` / `gcTime` where
 * a page keeps replies longer.
 */
export function useServiceQuery<T, K extends QueryKey = QueryKey>(
  options: UseQueryOptions<T, Error, T, K>,
): UseQueryResult<T, Error> {
  return useQuery<T, Error, T, K>({
    retry: SERVICE_RETRY,
    retryDelay,
    refetchOnWindowFocus: true,
    ...options,
  });
}

/** A service call that changes something; no retries (a repeat could act twice). */
export function useServiceMutation<T, V = void>(
  options: UseMutationOptions<T, Error, V>,
): UseMutationResult<T, Error, V> {
  return useMutation<T, Error, V>({ retry: false, ...options });
}
