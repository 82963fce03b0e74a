import { beforeEach, describe, expect, it } from 'vitest';
import { installBridge } from './bridge-double.js';
import { pageState } from '../../app/core/state.js';
import * as proxy from '../../app/core/proxy.js';
// The session hands the proxy its refresh when it loads.
import '../../app/auth/session.js';

// The family, member by member: whether the body goes out, whether an auth
// failure refreshes and retries, how a rejected invoke surfaces, and what a
// status of 400 or more carries.
const MEMBERS = [
  // wrapper, command, sends body, retries, rejection (error | text), attaches
  ['tasksRequest', 'tasks_request', true, true, 'error', 'status+body'],
  ['gleanwireRequest', 'gleanwire_request', false, true, 'error', 'status+body'],
  ['quickChatRequest', 'quick_chat_request', true, true, 'error', 'status'],
  ['takeoverRequest', 'desktop_takeover_request', true, true, 'error', 'status'],
  ['themeRequest', 'theme_request', true, false, 'text', 'none'],
  ['notificationEmailsRequest', 'theme_request', true, false, 'text', 'none'],
  ['phoneRequest', 'phone_request', true, false, 'text', 'none'],
  ['mcpServersRequest', 'mcp_servers_request', true, false, 'text', 'none'],
  ['pagesRequest', 'pages_request', true, false, 'error', 'none'],
  ['stashRequest', 'stash_request', true, false, 'error', 'none'],
  ['projectsRequest', 'projects_request', true, false, 'error', 'none'],
  ['runbooksRequest', 'runbooks_request', true, false, 'error', 'status+body'],
  ['mailboxesRequest', 'mailboxes_request', true, false, 'error', 'status+body'],
  ['runbookTemplatesRequest', 'runbook_templates_request', false, false, 'error', 'status+body'],
  ['projectTemplatesRequest', 'project_templates_request', false, false, 'error', 'status+body'],
];

let bridge;
beforeEach(() => {
  bridge = installBridge({
    desktop_auth_refresh: () => ({ ok: true, access_token: 'at-2', refresh_token: 'rt-2', expires_at: null, refresh_expires_at: null }),
  });
  pageState.token = 'at-1';
  pageState.refreshToken = 'rt-1';
});

describe.each(MEMBERS)('%s (%s)', (wrapper, command, sendsBody, retries, rejection, attaches) => {
  const call = (...a) => proxy[wrapper](...a);

  it('sends {args: {method, path, body?}} and returns the json', async () => {
    bridge.on(command, () => ({ status: 200, json: { ok: true } }));
    expect(await call('POST', '/app/x', { a: 1 })).toEqual({ ok: true });
    await call('GET', '/app/x');
    const [withBody, without] = bridge.callsOf(command);
    expect(withBody.args).toEqual({ args: sendsBody ? { method: 'POST', path: '/app/x', body: { a: 1 } } : { method: 'POST', path: '/app/x' } });
    expect(without.args).toEqual({ args: { method: 'GET', path: '/app/x' } });
  });

  it('turns a status of 400 or more into an error', async () => {
    bridge.on(command, () => ({ status: 422, json: { error: 'Title is required' } }));
    const err = await call('PUT', '/app/x', {}).catch((e) => e);
    expect(err).toBeInstanceOf(Error);
    expect(err.message).toBe('Title is required');
    expect(err.status).toBe(attaches === 'none' ? undefined : 422);
    expect(err.body).toEqual(attaches === 'status+body' ? { error: 'Title is required' } : undefined);

    bridge.on(command, () => ({ status: 500, json: {} }));
    expect((await call('GET', '/app/x').catch((e) => e)).message).toBe('HTTP 500');
    bridge.on(command, () => ({ status: 399, json: { fine: 1 } }));
    expect(await call('GET', '/app/x')).toEqual({ fine: 1 });
  });

  it(retries ? 'refreshes once and retries once after a 401' : 'reports a 401 at once', async () => {
    bridge.on(command, () => ({ status: 401, json: {} }));
    await expect(call('GET', '/app/x')).rejects.toThrow('HTTP 401');
    expect(bridge.callsOf('desktop_auth_refresh')).toHaveLength(retries ? 1 : 0);
    expect(bridge.callsOf(command)).toHaveLength(retries ? 2 : 1);
  });

  it(`surfaces a rejected invoke as ${rejection === 'error' ? 'an error with its text' : 'the plain text'}`, async () => {
    bridge.on(command, () => { throw new Error('Refusing to proxy non-x path'); });
    const reason = await call('GET', '/app/x').catch((e) => e);
    if (rejection === 'error') {
      expect(reason).toBeInstanceOf(Error);
      expect(reason.message).toBe('Refusing to proxy non-x path');
    } else {
      expect(reason).toBe('Refusing to proxy non-x path');
    }
  });
});

describe('member differences', () => {
  it('templates give an empty object for a null json', async () => {
    bridge.on('runbook_templates_request', () => ({ status: 200, json: null }));
    bridge.on('tasks_request', () => ({ status: 200, json: null }));
    expect(await proxy.runbookTemplatesRequest('GET', '/app/runbook-templates')).toEqual({});
    expect(await proxy.tasksRequest('GET', '/app/tasks')).toBeNull();
  });

  it('notification e-mails and phone: 404 means not enabled', async () => {
    for (const [wrapper, command] of [['notificationEmailsRequest', 'theme_request'], ['phoneRequest', 'phone_request']]) {
      bridge.on(command, () => ({ status: 404, json: { error: 'no such route' } }));
      const err = await proxy[wrapper]('GET', '/app/x').catch((e) => e);
      expect(err.message).toBe('not_enabled');
      expect(err.notEnabled).toBe(true);
      bridge.on(command, () => ({ status: 409, json: { error: 'busy' } }));
      const other = await proxy[wrapper]('GET', '/app/x').catch((e) => e);
      expect([other.message, other.notEnabled]).toEqual(['busy', undefined]);
    }
    bridge.on('theme_request', () => ({ status: 404, json: {} }));
    expect((await proxy.themeRequest('GET', '/app/settings/theme').catch((e) => e)).message).toBe('HTTP 404');
  });

  it('a body of null is not sent', async () => {
    bridge.on('tasks_request', () => ({ status: 200, json: {} }));
    await proxy.tasksRequest('DELETE', '/app/tasks/1', null);
    expect(bridge.callsOf('tasks_request')[0].args).toEqual({ args: { method: 'DELETE', path: '/app/tasks/1' } });
  });
});

describe('withSessionRetry', () => {
  const failing = (...errors) => {
    let n = 0;
    const op = async () => {
      const e = errors[n++];
      if (e) throw e;
      return 'done';
    };
    op.count = () => n;
    return op;
  };

  it('403 refreshes once and retries once; a second 403 reaches the caller', async () => {
    const e403 = Object.assign(new Error('HTTP 403'), { status: 403 });
    const op = failing(e403, e403);
    await expect(proxy.withSessionRetry(op)).rejects.toBe(e403);
    expect(op.count()).toBe(2);
    expect(bridge.callsOf('desktop_auth_refresh')).toHaveLength(1);
  });

  it('a 500 is not retried, and the error is passed on unchanged', async () => {
    const e500 = Object.assign(new Error('HTTP 500'), { status: 500 });
    const op = failing(e500);
    await expect(proxy.withSessionRetry(op)).rejects.toBe(e500);
    expect(op.count()).toBe(1);
    expect(bridge.callsOf('desktop_auth_refresh')).toHaveLength(0);
  });

  it('the native text "not_authenticated" counts as an auth failure', async () => {
    const op = failing('not_authenticated');
    expect(await proxy.withSessionRetry(op)).toBe('done');
    expect(op.count()).toBe(2);
  });

  it('concurrent auth failures wait for one refresh', async () => {
    let release;
    const held = new Promise((r) => { release = r; });
    bridge.on('desktop_auth_refresh', async () => {
      await held;
      return { ok: true, access_token: 'at-2', refresh_token: 'rt-2', expires_at: null, refresh_expires_at: null };
    });
    const ops = [1, 2, 3].map(() => failing('API error: HTTP 401'));
    const all = Promise.all(ops.map((op) => proxy.withSessionRetry(op)));
    await new Promise((r) => setTimeout(r, 5));
    release();
    expect(await all).toEqual(['done', 'done', 'done']);
    expect(bridge.callsOf('desktop_auth_refresh')).toHaveLength(1);
  });
});
