/** Reloads the document; an object so tests can watch the call. */
export const pageReload = {
  reload(): void {
    window.location.reload();
  },
};
