import { describe, expect, it } from 'vitest';
import { envelopeOrNoContent, readEnvelope, serviceText } from './replies';

describe('reading a service reply', () => {
  it.each([
    // body, service text
    [{ code: 1, message: 'no such account', detail: 'ignored' }, 'no such account'],
    [{ code: 1, message: '', detail: 'ignored' }, ''],
    [{ code: 1, detail: 'only the detail' }, 'only the detail'],
    [{ code: 1, message: 7, detail: 'the detail' }, 'the detail'],
    [{ code: 1 }, ''],
    ['plain text', ''],
    [null, ''],
  ])('the service text of %j is %j', (body, text) => {
    expect(serviceText(body)).toBe(text);
  });

  it.each([
    [200, '{"code":0,"data":{"id":1}}', { code: 0, data: { id: 1 } }],
    [400, '{"code":3,"message":"no"}', { code: 3, message: 'no' }],
    [200, '', undefined],
    [200, '  ', undefined],
  ])('status %i with "%s" reads as %j', (status, body, reply) => {
    expect(readEnvelope({ status, body })).toEqual(reply);
  });

  it.each([
    [502, '<html>Bad gateway</html>'],
    [200, '[1,2]'],
    [200, '{"message":"no code"}'],
    [200, '{"code":"0"}'],
    [200, '"text"'],
  ])('status %i with %s is no envelope and throws, without the body in the text', (status, body) => {
    expect(() => readEnvelope({ status, body })).toThrow(`unreadable reply (status ${status})`);
  });

  it('takes "204 No Content" as a success only where asked', () => {
    expect(envelopeOrNoContent({ status: 204, body: '' })).toEqual({ code: 0 });
    expect(readEnvelope({ status: 204, body: '' })).toBeUndefined();
  });
});
