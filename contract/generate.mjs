#!/usr/bin/env node
// Turns contract/contract.json into the two modules that carry it:
//   node contract/generate.mjs --cpp OUT.h   the host's header (CMake runs it)
//   node contract/generate.mjs --ts OUT.ts   the pages' module
//   node contract/generate.mjs               the pages' module at its usual place
// A file is rewritten only when its text changes, so builds stay incremental.

import { mkdirSync, readFileSync, writeFileSync, existsSync } from 'node:fs';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';

const here = dirname(fileURLToPath(import.meta.url));
export const declarationPath = join(here, 'contract.json');
export const defaultTsPath = resolve(here, '../ui/src/generated/contract.ts');

const HEADER = 'Generated from contract/contract.json by contract/generate.mjs; edit the declaration, not this file.';

// ---- reading and checking the declaration --------------------------------------

const IDENT = /^[A-Z][A-Za-z0-9]*$/;
const WIRE_IDENT = /^[A-Z][A-Z0-9_]*$/;

function fail(message) {
  throw new Error(`contract/contract.json: ${message}`);
}

function ascii(text, where) {
  // The C++ side writes every text as a QLatin1String literal.
  if (typeof text !== 'string' || !/^[\x20-\x7e]*$/.test(text)) fail(`${where} must be printable ASCII text`);
  return text;
}

function uniqueNames(table, what, nameOf = (e) => e.name) {
  const seen = new Map();
  for (const [id, entry] of Object.entries(table)) {
    if (!IDENT.test(id)) fail(`${what} identifier ${id} must be PascalCase`);
    const name = ascii(nameOf(entry), `${what} ${id}`);
    if (name === '') fail(`${what} ${id} has an empty name`);
    if (seen.has(name)) fail(`${what} ${id} and ${seen.get(name)} are both "${name}"`);
    seen.set(name, id);
  }
}

export function readDeclaration(path = declarationPath) {
  return checkDeclaration(JSON.parse(readFileSync(path, 'utf8')));
}

/** Throws on a declaration the generated code could not carry; returns it otherwise. */
export function checkDeclaration(d) {
  for (const part of [
    'commands',
    'events',
    'eventTexts',
    'storeKeys',
    'storeKeyPrefixes',
    'pages',
    'windows',
    'pageConfig',
    'wire',
  ]) {
    if (typeof d[part] !== 'object' || d[part] === null) fail(`lacks "${part}"`);
  }
  uniqueNames(d.commands, 'command');
  for (const [id, c] of Object.entries(d.commands)) {
    if (c.group !== 'application' && c.group !== 'platform') fail(`command ${id}: group is application or platform`);
    if (typeof c.result !== 'string') fail(`command ${id} lacks a result type`);
    if (typeof c.args !== 'string' && (typeof c.args !== 'object' || c.args === null)) fail(`command ${id} lacks args`);
    if (c.group === 'application' && typeof c.args === 'string') fail(`application command ${id} lists its args`);
  }
  uniqueNames(d.events, 'event');
  for (const [id, e] of Object.entries(d.events)) {
    if (!['host', 'window', 'pages'].includes(e.from)) fail(`event ${id}: from is host, window or pages`);
    if (typeof e.payload !== 'string') fail(`event ${id} lacks a payload type`);
  }
  for (const [id, text] of Object.entries(d.eventTexts)) {
    if (!IDENT.test(id)) fail(`event text ${id} must be PascalCase`);
    ascii(text, `event text ${id}`);
  }
  uniqueNames(d.storeKeys, 'store key');
  for (const [id, k] of Object.entries(d.storeKeys)) {
    if (k.default !== undefined) ascii(k.default, `default of store key ${id}`);
    if (k.default !== undefined && k.defaultComputed) fail(`store key ${id} has a default and a computed one`);
  }
  uniqueNames(d.storeKeyPrefixes, 'store key prefix', (p) => p.prefix);
  uniqueNames(d.pages, 'page', (path) => path);
  for (const [id, path] of Object.entries(d.pages)) {
    if (!/^\/[a-z0-9_]+$/.test(path)) fail(`page ${id}: a path is "/" and lower-case letters, digits or "_"`);
  }
  uniqueNames(d.windows, 'window', (w) => w.label);
  if (!d.windows.Main || !d.windows.Secondary) fail('declares the Main and the Secondary window');
  for (const [id, w] of Object.entries(d.windows)) {
    if (!Object.hasOwn(d.pages, w.start)) fail(`window ${id} starts on a page not declared (${w.start})`);
    if (!Number.isInteger(w.id)) fail(`window ${id} lacks its id`);
  }
  uniqueNames(d.pageConfig, 'configuration key');
  for (const [id, c] of Object.entries(d.pageConfig)) {
    if (!['string', 'integer', 'map'].includes(c.type)) fail(`configuration key ${id}: type is string, integer or map`);
  }
  const flat = new Map();
  for (const [groupName, group] of Object.entries(d.wire)) {
    if (typeof group.codes !== 'object') fail(`wire group ${groupName} lacks codes`);
    for (const [id, code] of Object.entries(group.codes)) {
      if (!WIRE_IDENT.test(id)) fail(`wire code ${groupName}.${id} must be UPPER_CASE`);
      ascii(code, `wire code ${groupName}.${id}`);
      if (code === '') fail(`wire code ${groupName}.${id} is empty`);
      // Groups without a namespace of their own share one scope.
      if (!group.cpp) {
        if (flat.has(id)) fail(`wire code ${id} is in ${flat.get(id)} and ${groupName}`);
        flat.set(id, groupName);
      }
    }
  }
  return d;
}

// ---- C++ -----------------------------------------------------------------------

const cstr = (text) => JSON.stringify(text);
const latin1 = (id, text) => `inline constexpr QLatin1String ${id}{${cstr(text)}};`;
const comment = (doc, indent = '') => (doc ? `${indent}// ${doc}\n` : '');
const list = (type, name, ids) =>
  `inline constexpr ${type} ${name}[] = {\n${ids.map((id) => `    ${id},`).join('\n')}\n};`;

function wireConstant(id, code) {
  // One character travels as a char (it is compared with a message's first character).
  if (code.length === 1) return `inline constexpr char ${id} = ${code === "'" ? "'\\''" : `'${code}'`};`;
  return latin1(id, code);
}

export function cppHeader(d) {
  const out = [];
  out.push(`#pragma once\n\n// ${HEADER}\n\n#include <QLatin1String>\n`);

  out.push('namespace lumora::commands {\n');
  for (const [id, c] of Object.entries(d.commands)) out.push(comment(c.doc) + latin1(id, c.name));
  out.push('\n// Every command a page may call, as the bridge must register them.');
  out.push(list('QLatin1String', 'All', Object.keys(d.commands)));
  out.push('\n}  // namespace lumora::commands\n');

  out.push('namespace lumora::events {\n');
  for (const [id, e] of Object.entries(d.events)) out.push(comment(e.doc) + latin1(id, e.name));
  out.push('\n// Every event a page may meet.');
  out.push(list('QLatin1String', 'All', Object.keys(d.events)));
  out.push("\n// The events a page may put on the bus (event.emit); every other one is the host's.");
  out.push(
    list(
      'QLatin1String',
      'FromPages',
      Object.entries(d.events)
        .filter(([, e]) => e.from === 'pages')
        .map(([id]) => id),
    ),
  );
  out.push('\n// Fixed texts the host sends as event payloads.');
  for (const [id, text] of Object.entries(d.eventTexts)) out.push(latin1(id, text));
  out.push('\n}  // namespace lumora::events\n');

  out.push('namespace lumora::keys {\n');
  for (const [id, k] of Object.entries(d.storeKeys)) out.push(comment(k.doc) + latin1(id, k.name));
  out.push('');
  for (const [id, p] of Object.entries(d.storeKeyPrefixes)) out.push(comment(p.doc) + latin1(`${id}Prefix`, p.prefix));
  out.push('\n// What get_store answers for an absent key that has a fixed default.');
  out.push('struct Default {\n    QLatin1String key;\n    QLatin1String value;\n};');
  const defaults = Object.entries(d.storeKeys).filter(([, k]) => k.default !== undefined);
  out.push(
    `inline constexpr Default Defaults[] = {\n${defaults
      .map(([id, k]) => `    {${id}, QLatin1String(${cstr(k.default)})},`)
      .join('\n')}\n};`,
  );
  out.push('\n// set_store of these emits "get-store" to every window.');
  out.push(
    list(
      'QLatin1String',
      'NotifyingKeys',
      Object.entries(d.storeKeys)
        .filter(([, k]) => k.notifies)
        .map(([id]) => id),
    ),
  );
  out.push('\n}  // namespace lumora::keys\n');

  out.push('namespace lumora::pages {\n');
  out.push("// Each page's route, by the page's name.");
  for (const [id, path] of Object.entries(d.pages)) out.push(latin1(id, path));
  out.push('\n}  // namespace lumora::pages\n');

  out.push('namespace lumora::windows {\n');
  out.push(
    "// A window the host creates at start-up: its label, the route it starts on, get_window_id's answer in it.",
  );
  out.push('struct Declared {\n    QLatin1String label;\n    QLatin1String start;\n    int id;\n};');
  for (const [id, w] of Object.entries(d.windows)) {
    out.push(
      comment(w.doc) +
        `inline constexpr Declared ${id}{QLatin1String(${cstr(w.label)}), QLatin1String(${cstr(d.pages[w.start])}), ${w.id}};`,
    );
  }
  out.push(list('Declared', 'All', Object.keys(d.windows)));
  out.push('\n}  // namespace lumora::windows\n');

  out.push('namespace lumora::pageconfig {\n');
  for (const [id, c] of Object.entries(d.pageConfig)) out.push(comment(c.doc) + latin1(id, c.name));
  out.push('\n// Every key of the configuration handed to the pages.');
  out.push(list('QLatin1String', 'All', Object.keys(d.pageConfig)));
  out.push('\n}  // namespace lumora::pageconfig\n');

  out.push('namespace lumora::wire {\n');
  for (const group of Object.values(d.wire)) {
    if (group.cpp) continue;
    out.push(comment(group.doc).trimEnd());
    for (const [id, code] of Object.entries(group.codes)) out.push(wireConstant(id, code));
    out.push('');
  }
  for (const group of Object.values(d.wire)) {
    if (!group.cpp) continue;
    out.push(comment(group.doc) + `namespace ${group.cpp} {`);
    for (const [id, code] of Object.entries(group.codes)) out.push(wireConstant(id, code));
    out.push(`}  // namespace ${group.cpp}\n`);
  }
  out.push('}  // namespace lumora::wire\n');
  return out.join('\n');
}

// ---- TypeScript ----------------------------------------------------------------

const tsstr = (text) => `'${text.replace(/\\/g, '\\\\').replace(/'/g, "\\'")}'`;
const tsdoc = (doc, indent = '') => (doc ? `${indent}/** ${doc.replace(/\*\//g, '*\\/')} */\n` : '');
const lowerFirst = (id) => id.charAt(0).toLowerCase() + id.slice(1);
const LOCAL_TYPES = new Set(['StoreKeyName', 'Record', 'Readonly', 'Array']);

// What the host checks of an argument of the given type text.
function argKind(type) {
  if (type === 'string' || type === 'StoreKeyName') return 'text';
  if (type === 'number' || type === 'boolean') return type;
  if (type.startsWith('[')) return 'array';
  return 'any';
}

function argsType(args) {
  if (typeof args === 'string') return args;
  const fields = Object.entries(args);
  if (fields.length === 0) return 'NoArgs';
  return `{ ${fields.map(([k, t]) => `${k}: ${t}`).join('; ')} }`;
}

function shapesNamed(d) {
  const texts = [];
  for (const c of Object.values(d.commands)) {
    texts.push(c.result, typeof c.args === 'string' ? c.args : Object.values(c.args).join(' '));
  }
  for (const e of Object.values(d.events)) texts.push(e.payload);
  const names = new Set();
  for (const t of texts) for (const m of t.matchAll(/\b[A-Z][A-Za-z0-9]*\b/g)) names.add(m[0]);
  return [...names].filter((n) => !LOCAL_TYPES.has(n)).sort();
}

function callTable(d, group) {
  return Object.values(d.commands)
    .filter((c) => c.group === group)
    .map((c) => `${tsdoc(c.doc, '  ')}  ${tsstr(c.name)}: { args: ${argsType(c.args)}; result: ${c.result} };`)
    .join('\n');
}

const tsArray = (names) => `[\n${names.map((n) => `  ${tsstr(n)},`).join('\n')}\n] as const`;

function tsRecord(entries) {
  return `{\n${entries.map(([k, v, doc]) => `${tsdoc(doc, '  ')}  ${k}: ${v},`).join('\n')}\n}`;
}

export function tsModule(d) {
  const out = [];
  out.push(`// ${HEADER}\n`);
  out.push('/* eslint-disable */');
  out.push(`import type { ${shapesNamed(d).join(', ')} } from '../host/shapes.js';\n`);
  out.push('type NoArgs = Record<string, never>;\n');

  out.push('// ---- commands\n');
  out.push('/** Arguments and result of each application command (`invoke`). */');
  out.push(`export interface HostCommands {\n${callTable(d, 'application')}\n}\n`);
  out.push('/** Arguments and result of each platform call of the bridge. */');
  out.push(`export interface PlatformCalls {\n${callTable(d, 'platform')}\n}\n`);
  out.push("/** How the host reads each application command's arguments, in its order: name, kind, required. */");
  out.push(
    `export const COMMAND_ARGS = ${tsRecord(
      Object.values(d.commands)
        .filter((c) => c.group === 'application')
        .map((c) => [
          tsstr(c.name),
          `[${Object.entries(c.args)
            .map(([field, type]) => {
              const optional = field.endsWith('?');
              return `[${tsstr(optional ? field.slice(0, -1) : field)}, ${tsstr(argKind(type))}, ${!optional}]`;
            })
            .join(', ')}]`,
        ]),
    )} as const;\n`,
  );
  out.push('/** Every name the bridge accepts. */');
  out.push(`export const BRIDGE_CALLS = ${tsArray(Object.values(d.commands).map((c) => c.name))};\n`);

  out.push('// ---- events\n');
  const events = Object.values(d.events);
  const payloads = (pick) =>
    events
      .filter(pick)
      .map((e) => `${tsdoc(e.doc, '  ')}  ${tsstr(e.name)}: ${e.payload};`)
      .join('\n');
  out.push('/** Events on the application-wide bus, with their payloads. */');
  out.push(`export interface BusEvents {\n${payloads((e) => e.from !== 'window')}\n}\n`);
  out.push('/** Events the host sends to one window only. */');
  out.push(`export interface WindowEvents {\n${payloads((e) => e.from === 'window')}\n}\n`);
  out.push('/** Every event a page may meet. */');
  out.push(`export const EVENT_NAMES = ${tsArray(events.map((e) => e.name))};\n`);
  out.push('/** Fixed texts the host sends as event payloads. */');
  out.push(
    `export const EVENT_TEXTS = ${tsRecord(Object.entries(d.eventTexts).map(([id, t]) => [id, tsstr(t)]))} as const;\n`,
  );

  out.push('// ---- store keys\n');
  const pageKeys = Object.entries(d.storeKeys).filter(([, k]) => !k.hostOnly);
  out.push("/** The keys of the host's local store, as the pages name them. */");
  out.push(
    `export const STORE_KEYS = ${tsRecord(pageKeys.map(([id, k]) => [lowerFirst(id), tsstr(k.name), k.doc]))} as const;`,
  );
  out.push('export type StoreKey = (typeof STORE_KEYS)[keyof typeof STORE_KEYS];\n');
  const prefixes = Object.entries(d.storeKeyPrefixes).filter(([, p]) => !p.hostOnly);
  out.push('/** Per-account keys: the prefix, then the account id. */');
  out.push(
    `export const STORE_KEY_PREFIXES = ${tsRecord(prefixes.map(([id, p]) => [lowerFirst(id), tsstr(p.prefix), p.doc]))} as const;`,
  );
  out.push(
    'export type StoreKeyName = StoreKey | `${(typeof STORE_KEY_PREFIXES)[keyof typeof STORE_KEY_PREFIXES]}${string}`;\n',
  );
  out.push('/** Keys whose writes the host announces with "get-store". */');
  out.push(
    `export const NOTIFYING_KEYS: ReadonlySet<string> = new Set<string>(${tsArray(
      Object.values(d.storeKeys)
        .filter((k) => k.notifies)
        .map((k) => k.name),
    )});\n`,
  );
  out.push('/** What get_store answers for an absent key with a fixed default; any other key gives "". */');
  out.push(
    `export const STORE_DEFAULTS: Readonly<Record<string, string>> = ${tsRecord(
      Object.values(d.storeKeys)
        .filter((k) => k.default !== undefined)
        .map((k) => [tsstr(k.name), tsstr(k.default)]),
    )};\n`,
  );
  out.push('/** Keys whose default the host computes on the machine. */');
  out.push(
    `export const COMPUTED_DEFAULT_KEYS: ReadonlySet<string> = new Set<string>(${tsArray(
      Object.values(d.storeKeys)
        .filter((k) => k.defaultComputed)
        .map((k) => k.name),
    )});\n`,
  );

  out.push('// ---- pages\n');
  out.push("/** Every page's route, by the page's name. */");
  out.push(
    `export const PAGE_PATHS = ${tsRecord(Object.entries(d.pages).map(([id, path]) => [id, tsstr(path)]))} as const;`,
  );
  out.push('export type PageName = keyof typeof PAGE_PATHS;\n');

  out.push('// ---- windows\n');
  out.push("/** The windows the host creates at start-up: label, start route, get_window_id's answer. */");
  out.push(
    `export const WINDOWS = ${tsRecord(
      Object.entries(d.windows).map(([id, w]) => [
        lowerFirst(id),
        `{ label: ${tsstr(w.label)}, start: ${tsstr(d.pages[w.start])}, id: ${w.id} }`,
        w.doc,
      ]),
    )} as const;`,
  );
  out.push('export type WindowName = keyof typeof WINDOWS;\n');

  out.push('// ---- page configuration\n');
  const tsType = { string: 'string', integer: 'number', map: 'Record<string, string>' };
  out.push('/** Configuration the host hands to every page. */');
  out.push(
    `export interface HostConfig {\n${Object.values(d.pageConfig)
      .map((c) => `${tsdoc(c.doc, '  ')}  ${tsstr(c.name)}: ${tsType[c.type]};`)
      .join('\n')}\n}\n`,
  );
  out.push('/** Each configuration key and the kind of value it holds. */');
  out.push(
    `export const PAGE_CONFIG_KEYS = ${tsRecord(Object.values(d.pageConfig).map((c) => [tsstr(c.name), tsstr(c.type)]))} as const;\n`,
  );

  out.push('// ---- wire codes of the add-in link\n');
  for (const group of Object.values(d.wire)) {
    if (group.side === 'host') continue;
    const entries = Object.entries(group.codes).map(([id, code]) => [id, tsstr(code)]);
    if (group.ts) {
      out.push(`${tsdoc(group.doc)}export const ${group.ts} = ${tsRecord(entries)} as const;\n`);
    } else {
      out.push(tsdoc(group.doc) + entries.map(([id, v]) => `export const ${id} = ${v};`).join('\n') + '\n');
    }
  }
  return out.join('\n');
}

// ---- writing -------------------------------------------------------------------

export function writeIfChanged(path, text) {
  if (existsSync(path) && readFileSync(path, 'utf8') === text) return false;
  mkdirSync(dirname(path), { recursive: true });
  writeFileSync(path, text);
  return true;
}

/** Writes the pages' module (the UI's build, tests and type check call this). */
export function generateTs(path = defaultTsPath) {
  return writeIfChanged(path, tsModule(readDeclaration()));
}

function main(argv) {
  if (argv.length === 0) {
    generateTs();
    return;
  }
  for (let i = 0; i < argv.length; i += 2) {
    const [flag, path] = [argv[i], argv[i + 1]];
    if (!path) throw new Error(`${flag} needs a file name`);
    if (flag === '--cpp') writeIfChanged(resolve(path), cppHeader(readDeclaration()));
    else if (flag === '--ts') generateTs(resolve(path));
    else throw new Error(`unknown option ${flag} (use --cpp FILE or --ts FILE)`);
  }
}

if (process.argv[1] && resolve(process.argv[1]) === fileURLToPath(import.meta.url)) {
  try {
    main(process.argv.slice(2));
  } catch (err) {
    console.error(err instanceof Error ? err.message : err);
    process.exit(1);
  }
}
