/** Why a watcher reports the window offline. */
export type OfflineReason = 'normal' | 'Invalid token.' | 'Forcedly logout.';

/** Which watcher made a report. */
export type WatcherKind = 'MyDetector' | 'Detector';

/** One report of a watcher: every probe result, not only changes. */
export interface WatchReport {
  from: WatcherKind;
  online: boolean;
  reason: OfflineReason;
}

export type WatchAction = 'refresh' | 'signOut' | 'raiseOffline' | 'none';

/**
 * What a page does with a watcher report, given whether it has a `refresh`
 * (the error page) and whether it ignores going offline.
 */
export function watchPolicy(report: WatchReport, refreshGiven: boolean, ignoreOff: boolean): WatchAction {
  if (report.online) return refreshGiven ? 'refresh' : 'none';
  if (ignoreOff || refreshGiven) return 'none';
  if (report.from === 'Detector') return 'none';
  return report.reason === 'normal' ? 'raiseOffline' : 'signOut';
}

export type ReportCallback = (online: boolean, reason: OfflineReason) => void;
