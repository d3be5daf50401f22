export { composedTitle, definePage, type PageDefinition, type WindowLayout } from './definition';
export { PageFrame, PageLoading } from './PageFrame';
