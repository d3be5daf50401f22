import { createElement, type ComponentType, type ReactNode } from 'react';
import { PAGE_PATHS, type BusEvent, type PageName, type WindowName } from '../../host';
import { ComposedTitle, type LUMORABarProps } from '../LUMORABar';

/** Size and placement a page gives its window when it mounts, in logical pixels. */
export interface WindowLayout {
  width: number;
  height: number;
  /**
   * Place the window after sizing it: centred, or where the user last put
   * it while it fits there whole (the host keeps that place per window).
   * Without it the window stays where it is. Either way the host keeps the
   * window inside its screen, shrinking a page too large for it.
   */
  center: boolean;
  alwaysOnTop?: boolean;
}

/**
 * Everything the router needs to know about a page. Each page folder exports
 * one of these from its index.ts; the router and the route table are built
 * from them. A page's path is declared with the other names the host shares
 * (contract/contract.json's "pages"), so adding a page touches its own folder
 * and that one line.
 */
export interface PageDefinition {
  /** Component name, also used as the page's id in markup and logs. */
  name: string;
  /** The route, matched exactly and case-sensitively (contract/contract.json's "pages"). */
  path: string;
  /** The window the page is shown in (the add-in routes it there; its title bar keeps that window's on-top flag). */
  window: WindowName;
  layout: WindowLayout;
  /** The title bar the frame draws; null when the page draws its own bar (and mounts `Redirection`). */
  titleBar: Omit<LUMORABarProps, 'helpWindow'> | null;
  /** A host event after which the route follower switches the window to the page. */
  shownBy?: BusEvent;
  /** Loads the page's code on first visit (its own chunk). */
  load: () => Promise<{ default: ComponentType }>;
  /**
   * Loads ahead of a visit what the page fetches right after mounting (a
   * chunk of its own, or data the page keeps for the window's life).
   */
  warm?: () => Promise<unknown>;
  /**
   * Starts, as the route switches to the page (before it renders), the
   * request the page makes first on mounting; the page's first query takes
   * it instead of asking again.
   */
  ahead?: () => void;
}

/** What a page folder declares: all but the path, which the contract's page table gives by name. */
export type PageDeclaration = Omit<PageDefinition, 'name' | 'path'> & { name: PageName };

/** Declares a page: its route is the one the contract declares for its name. */
export function definePage(declaration: PageDeclaration): PageDefinition {
  return { ...declaration, path: PAGE_PATHS[declaration.name] };
}

/** "lumora - <name>" in the title bar, each part looked up in the string tables. */
export function composedTitle(name: string): ReactNode {
  return createElement(ComposedTitle, { name });
}
