// The simulator keeps its own copy of the wire codes (it must not import the
// front end at run time); this holds the copy to the front end's tables.
import { describe, expect, it } from 'vitest';
import { COMM_GENERAL_COMMAND, COMM_VSTO_COMMAND, PAGE_GREETING } from '../../../ui/src/addin/wire.js';
import { GREETING_PAGE, PAGE_CODE, TO_ADDIN } from '../src/protocol.js';

describe('wire tables shared with the front end', () => {
  it.each(Object.entries(PAGE_CODE))('page code %s is "%s" on both sides', (name, code) => {
    expect(COMM_VSTO_COMMAND).toHaveProperty(name);
    expect(COMM_VSTO_COMMAND[name as keyof typeof COMM_VSTO_COMMAND]).toBe(code);
  });

  it('knows every page command the front end sends at the top level', () => {
    // Sub-codes (randomiser tabs, selection kinds, login values) ride inside a
    // payload; every other code must be one the simulator decodes.
    const payloadCodes = /^(RANDOMIZE_|SELECTION_|SELECTINO_|UPDATE_LOGIN_(TRUE|FALSE))/;
    const returns = /^(RETURN_|DRAG_IMAGE|SET_IMAGE_SIZE)/;
    const sentByPages = Object.keys(COMM_VSTO_COMMAND).filter((n) => !payloadCodes.test(n) && !returns.test(n));
    expect(sentByPages.filter((n) => !(n in PAGE_CODE))).toEqual([]);
  });

  it('greets and prefixes as the pages do', () => {
    expect(GREETING_PAGE).toBe(PAGE_GREETING);
    expect(TO_ADDIN).toBe(COMM_GENERAL_COMMAND.RECEIVE);
  });
});
