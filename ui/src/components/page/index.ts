export { composedTitle, definePage, type PageDefinition, type WindowLayout } from './definition';
export { PageFrame, PageLoading } from './PageFrame';
export { knowPages, pageAt, pageEntry, routeTarget, startPath, switchAhead, type PageEntry } from './pageTable';
export { resetShowGate, whenSwitched } from './showGate';
