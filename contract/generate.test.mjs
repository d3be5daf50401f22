// The generator refuses declarations the two sides could not carry, and a
// name changed in the declaration reaches both generated modules.
import assert from 'node:assert/strict';
import { describe, it } from 'node:test';
import { checkDeclaration, cppHeader, readDeclaration, tsModule } from './generate.mjs';

const fresh = () => structuredClone(readDeclaration());

describe('contract generator', () => {
  it('accepts the declaration in the repository', () => {
    assert.doesNotThrow(() => readDeclaration());
  });

  for (const [what, spoil, message] of [
    ['two commands with one name', (d) => (d.commands.SetStore.name = 'get_store'), /both "get_store"/],
    ['a command without a group', (d) => delete d.commands.GetStore.group, /group/],
    ['an event from nowhere', (d) => (d.events.Logout.from = 'addin'), /from is/],
    ['a store key with two defaults', (d) => (d.storeKeys.Cache.default = 'x'), /computed/],
    ['a non-ASCII text', (d) => (d.eventTexts.LoggedOut = 'déconnecté'), /ASCII/],
    ['an unknown configuration kind', (d) => (d.pageConfig.AddinPort.type = 'float'), /type is/],
    ['one wire name in two shared groups', (d) => (d.wire.mainArgs.codes.RECEIVE = 'r'), /RECEIVE is in/],
    ['an empty wire code', (d) => (d.wire.vsto.codes.GET_SHAPE = ''), /empty|ASCII/],
    ['a lower-case identifier', (d) => (d.commands.getStore = d.commands.GetStore), /PascalCase/],
    ['two pages on one path', (d) => (d.pages.Help = d.pages.About), /both "\/about"/],
    ['a page path that is not a plain route', (d) => (d.pages.Help = '/Help?x'), /page Help/],
    ['a window starting on no declared page', (d) => (d.windows.Main.start = '/4'), /not declared/],
  ]) {
    it(`refuses ${what}`, () => {
      const d = fresh();
      spoil(d);
      assert.throws(() => checkDeclaration(d), message);
    });
  }

  for (const [what, rename, name] of [
    ['command', (d) => (d.commands.GetStore.name = 'read_store'), 'read_store'],
    ['event', (d) => (d.events.Logout.name = 'signed_out'), 'signed_out'],
    ['store key', (d) => (d.storeKeys.Tools.name = 'toolFlags'), 'toolFlags'],
    ['configuration key', (d) => (d.pageConfig.EchoUrl.name = 'probeUrl'), 'probeUrl'],
    ['multi-character wire code', (d) => (d.wire.greetings.codes.PAGE_GREETING = '2p'), '2p'],
    ['start page of a window', (d) => (d.pages.Account = '/account'), '/account'],
  ]) {
    it(`carries a renamed ${what} into both modules`, () => {
      const d = fresh();
      rename(d);
      assert.ok(cppHeader(d).includes(`"${name}"`));
      assert.ok(tsModule(d).includes(`'${name}'`));
    });
  }

  it('writes a one-character wire code as a char for the host and a string for the pages', () => {
    const d = fresh();
    d.wire.vsto.codes.GET_SLIDE = 'g';
    assert.ok(cppHeader(d).includes("inline constexpr char GET_SLIDE = 'g';"));
    assert.match(tsModule(d), /GET_SLIDE: 'g'/);
  });
});
