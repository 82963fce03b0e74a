import { describe, expect, it } from 'vitest';
import {
  accountLabel, activeAccounts, configBody, configForEditor, connectedToolkit, filterToolkits, headersFromRows, headersToJson,
  isWebAddress, rowsFromJson, serverDetails, typeLabel,
} from '../../app/apps/rules.js';

describe('header rows and their JSON', () => {
  it('round-trips rows through JSON: trimmed, empty names dropped, the later row winning', () => {
    const rows = [{ name: ' Authorization ', value: ' Bearer a ' }, { name: '', value: 'x' }, { name: 'X-Key', value: '1' }, { name: 'X-Key', value: '2' }];
    const json = headersToJson(rows);
    expect(JSON.parse(json)).toEqual({ Authorization: 'Bearer a', 'X-Key': '2' });
    expect(headersFromRows(rowsFromJson(json))).toEqual(headersFromRows(rows));
    expect(headersToJson([{ name: ' ', value: 'v' }])).toBe('');
  });

  it.each([
    ['{"A": 1, "B": null, "C": "c"}', [{ name: 'A', value: '1' }, { name: 'B', value: '' }, { name: 'C', value: 'c' }]],
    ['["not", "an", "object"]', null],
    ['{oops', null],
    ['"text"', null],
  ])('reads %s from the JSON box', (text, rows) => {
    expect(rowsFromJson(text)).toEqual(rows);
  });
});

describe('tool schemas', () => {
  it.each([
    [null, 'any'], ['string', 'any'], [{ type: ['string', 'null'] }, 'string | null'], [{ type: 'array', items: { type: 'number' } }, 'array<number>'],
    [{ type: 'array' }, 'array<any>'], [{ enum: ['a', 'b'] }, 'enum'], [{ type: 'string', enum: ['a'] }, 'enum'], [{ type: 'integer' }, 'integer'],
    [{ properties: { a: {} } }, 'object'], [{}, 'any'], [{ type: 'array', items: { type: 'array', items: { enum: [1] } } }, 'array<array<enum>>'],
  ])('%j is labelled %s', (schema, label) => {
    expect(typeLabel(schema)).toBe(label);
  });
});

describe('apps and servers', () => {
  const gh = { slug: 'github', name: 'GitHub', connected_accounts: [{ id: 'a1', status: 'ACTIVE' }, { id: 'a2', status: 'expired' }, { id: 'a3' }] };
  it('counts only active accounts, and labels the unnamed ones by position', () => {
    expect(activeAccounts(gh).map((a) => a.id)).toEqual(['a1', 'a3']);
    expect(accountLabel({}, gh, 1)).toBe('GitHub account 2');
    expect(accountLabel({}, { slug: 'x' }, 0)).toBe('x account 1');
    expect(filterToolkits([gh, { slug: 'slack' }], 'GIT').map((t) => t.slug)).toEqual(['github']);
  });

  it('saves only the configuration keys present and not null', () => {
    expect(configBody({ name: 'n', url: 'u', headers: null, extra: 1 })).toEqual({ name: 'n', url: 'u' });
    expect(configForEditor({ name: 'n', url: 'u', transport: 'http', authType: 'oauth', headers: { A: 'b' } })).toEqual({ name: 'n', url: 'u', transport: 'http', authType: 'oauth' });
    expect(configForEditor({ name: 'n' }).headers).toEqual({});
  });

  it('details a server: tools, header names, OAuth state, the last error', () => {
    expect(serverDetails({ toolCount: 1, hasHeaders: true, headerNames: ['Authorization', 'X-Key'], authType: 'oauth', oauthStatus: 'needs_reauth', lastStatus: 'error', lastError: 'boom' })
      .map((p) => p.text)).toEqual(['1 tool', '🔑 Authorization, X-Key', '🔒 OAuth — reconnect needed', 'boom']);
    expect(serverDetails({ toolCount: 0 }).map((p) => p.text)).toEqual(['0 tools']);
  });

  it('opens only web addresses, and reads the toolkit of a return link', () => {
    expect(['https://x', 'http://x', 'javascript:alert(1)', 'file:///etc', '', null].map(isWebAddress)).toEqual([true, true, false, false, false, false]);
    expect(connectedToolkit('corvane://composio/connected?toolkit=GitHub')).toBe('GitHub');
    expect(connectedToolkit('brindlefox://composio/connected')).toBe('');
  });
});
