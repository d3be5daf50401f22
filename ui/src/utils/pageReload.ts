/** Reloads the document; an object so tests can watch the call. */
export const pageReload = {
  /**
   * Switches the address to `path` (replacing the history entry, as a route
   * switch does) and reloads the document there. The router of the document
   * going away is not told, so it does not draw the page first.
   */
  reloadAt(path: string): void {
    window.history.replaceState(window.history.state, '', path);
    window.location.reload();
  },
};
