// The session after sign-in: restored at start-up, refreshed on time and on
// a 401, ended by the service or by Sign Out, moved out of local storage.
import {
  test, assert, standardBridge, record, deferred, authShown, appShown, displayOf, until, settle, toastTexts,
  SESSION_KEY, T0, MIN,
} from './support/fixtures.mjs';

test('a stored session restores, and refreshes at 65 % of the token lifetime', async ({ open, shot }) => {
  const bridge = standardBridge({ stored: record({ accessExp: T0 + 10 * MIN }) });
  bridge.on('desktop_auth_refresh', () => ({
    ok: true, access_token: 'at-2', refresh_token: 'rt-2', token_type: 'Bearer',
    expires_at: new Date(T0 + 390_000 + 30 * 24 * 60 * MIN).toISOString(), refresh_expires_at: null,
  }));
  const page = await open(bridge, { theme: 'dark' });
  await appShown(page);
  assert.deepEqual(bridge.callsOf('save_session')[0].args, { token: 'at-1', user: 'ada@example.com' });
  assert.equal(bridge.callsOf('desktop_auth_refresh').length, 0, 'a token with 10 minutes left is not refreshed at start');
  const opened = bridge.callsOf('track_analytics').find((c) => c.args.eventName === 'desktop_app_opened');
  assert.deepEqual(opened.args.properties, { version: '0.3.16', platform: 'linux', restored: true });

  // The page's clock has run on from T0 while it started: 389 s after T0.
  await page.clock.fastForward(389_000 - (await page.evaluate(() => Date.now()) - T0));
  await settle();
  assert.equal(bridge.callsOf('desktop_auth_refresh').length, 0, 'not before 390 s');
  await page.clock.fastForward(2_000);
  await until(async () => bridge.callsOf('desktop_auth_refresh').length === 1, 'the refresh at 390 s');
  assert.deepEqual(bridge.callsOf('desktop_auth_refresh')[0].args, { refreshToken: 'rt-1' });
  await until(async () => bridge.callsOf('save_session').length === 2, 'the new token handed to the native side');
  assert.deepEqual(bridge.callsOf('save_session')[1].args, { token: 'at-2', user: 'ada@example.com' });
  await until(async () => JSON.parse(bridge.store.get(SESSION_KEY)).accessToken === 'at-2', 'the record rewritten');

  // A 30-day token is next refreshed after 12 h, not sooner.
  await page.clock.fastForward(12 * 60 * MIN - 5_000);
  await settle();
  assert.equal(bridge.callsOf('desktop_auth_refresh').length, 1);
  await page.clock.fastForward(10_000);
  await until(async () => bridge.callsOf('desktop_auth_refresh').length === 2, 'the 12 h refresh');
  await shot(page, 'app-dark');
});

test('an expired stored token refreshes before the agent list loads', async ({ open }) => {
  const bridge = standardBridge({ stored: record({ accessExp: T0 - 60 * MIN }) });
  bridge.on('desktop_auth_refresh', () => ({ ok: true, access_token: 'at-2', refresh_token: 'rt-2', expires_at: null, refresh_expires_at: null }));
  const page = await open(bridge, { clock: true });
  await appShown(page);
  const order = bridge.calls.map((c) => c.cmd);
  assert.ok(order.indexOf('desktop_auth_refresh') >= 0);
  assert.ok(order.indexOf('desktop_auth_refresh') < order.indexOf('list_team_agents'));
  // No expiry from the service: the next refresh comes 5 s later.
  await page.clock.fastForward(5_100);
  await until(async () => bridge.callsOf('desktop_auth_refresh').length === 2, 'the 5 s refresh');
});

test('a refresh refused with 401 ends on the sign-in screen with one toast and both sessions cleared', async ({ open }) => {
  const bridge = standardBridge({ stored: record({ accessExp: T0 - 60 * MIN }) });
  bridge.on('desktop_auth_refresh', () => { throw 'Desktop auth refresh failed: HTTP 401 ({"error":"invalid_grant"})'; });
  bridge.on('desktop_auth_logout', () => { throw 'Desktop auth logout failed: HTTP 401 ()'; });
  const page = await open(bridge, { clock: true });
  await authShown(page);
  await settle();
  assert.equal(await displayOf(page, 'app-screen'), 'none');
  assert.deepEqual(await toastTexts(page), ['Session expired — please sign in again']);
  assert.equal(bridge.callsOf('desktop_auth_refresh').length, 1);
  assert.ok(bridge.callsOf('clear_session').length >= 1, 'the native session is ended');
  assert.equal(bridge.store.has(SESSION_KEY), false);
  assert.equal(bridge.callsOf('list_team_agents').length, 0);
});

test('a refresh that fails for a network or server reason keeps the session', async ({ open, context }) => {
  const failures = [
    'Network error: SSL certificate problem: certificate has expired',
    'Desktop auth refresh failed: HTTP 503 (<html>Token service unavailable: cache expired</html>)',
  ];
  for (const failure of failures) {
    const bridge = standardBridge({ stored: record({ accessExp: T0 - 60 * MIN }) });
    bridge.on('desktop_auth_refresh', () => { throw failure; });
    const sub = await context.newPage();
    const page = await open(bridge, { page: sub, clock: true });
    await appShown(page);
    await settle();
    assert.deepEqual(await toastTexts(page), [], failure);
    assert.equal(bridge.callsOf('clear_session').length, 0, failure);
    assert.equal(bridge.store.has(SESSION_KEY), true, failure);
    await sub.close();
  }
});

test('two features failing with 401 at once share one refresh and retry once each', async ({ open }) => {
  const bridge = standardBridge({ stored: record({ accessExp: T0 + 60 * MIN }) });
  let token = 'at-1';
  const held = deferred();
  bridge.on('desktop_auth_refresh', async () => {
    await held.promise;
    token = 'at-2';
    return { ok: true, access_token: 'at-2', refresh_token: 'rt-2', expires_at: null, refresh_expires_at: null };
  });
  const answer = (name) => () => (token === 'at-1'
    ? { status: 401, json: { error: 'unauthorized' } }
    : { status: 200, json: { from: name } });
  bridge.on('tasks_request', answer('tasks')).on('quick_chat_request', answer('chat'));
  const page = await open(bridge, { harness: true });
  await appShown(page);
  const both = page.evaluate(() => Promise.all([
    window.__bfTest.tasksRequest('GET', '/app/tasks'),
    window.__bfTest.quickChatRequest('GET', '/app/quick-chat/conversations'),
  ]));
  await until(async () => bridge.callsOf('desktop_auth_refresh').length === 1, 'the refresh');
  await settle();
  held.resolve();
  assert.deepEqual(await both, [{ from: 'tasks' }, { from: 'chat' }]);
  assert.equal(bridge.callsOf('desktop_auth_refresh').length, 1);
  assert.equal(bridge.callsOf('tasks_request').length, 2);
  // (the history list loads at sign-in too: only this call's path is counted)
  assert.equal(bridge.callsOf('quick_chat_request').filter((c) => c.args.args.path === '/app/quick-chat/conversations').length, 2);
  // Session-retrying members never retry more than once.
  token = 'at-1';
  bridge.on('desktop_auth_refresh', () => ({ ok: true, access_token: 'at-3', refresh_token: 'rt-3', expires_at: null, refresh_expires_at: null }));
  const err = await page.evaluate(() => window.__bfTest.tasksRequest('GET', '/app/tasks').then(() => null, (e) => ({ message: e.message, status: e.status })));
  assert.deepEqual(err, { message: 'unauthorized', status: 401 });
  assert.equal(bridge.callsOf('tasks_request').length, 4);
  // Members without session retry report a 401 at once.
  bridge.on('pages_request', () => ({ status: 401, json: {} }));
  const refreshes = bridge.callsOf('desktop_auth_refresh').length;
  const pagesErr = await page.evaluate(() => window.__bfTest.pagesRequest('GET', '/app/pages').then(() => null, (e) => e.message));
  assert.equal(pagesErr, 'HTTP 401');
  assert.equal(bridge.callsOf('desktop_auth_refresh').length, refreshes);
});

test('sign-out ends on the sign-in screen with both sessions cleared', async ({ open, context }) => {
  const bridge = standardBridge({ stored: record({ accessExp: T0 + 60 * MIN }) });
  const page = await open(bridge);
  await appShown(page);
  bridge.on('desktop_auth_logout', () => ({ ok: true, revoked: true }));
  await page.click('button:has-text("Sign Out")');
  await authShown(page);
  assert.deepEqual(bridge.callsOf('desktop_auth_logout')[0].args, { refreshToken: 'rt-1' });
  await until(async () => bridge.callsOf('clear_session').length === 1, 'clear_session');
  assert.equal(bridge.store.has(SESSION_KEY), false);
  assert.ok(bridge.callsOf('plugin:store|delete').some((c) => c.args.key === SESSION_KEY));
  assert.ok(bridge.callsOf('track_analytics').some((c) => c.args.eventName === 'desktop_signed_out'));
  // Offline: the logout request fails, the page still signs out.
  const bridge2 = standardBridge({ stored: record({ accessExp: T0 + 60 * MIN }) });
  bridge2.on('desktop_auth_logout', () => { throw 'Network error: could not resolve host'; });
  const page2 = await open(bridge2, { page: await context.newPage() });
  await appShown(page2);
  await page2.click('button:has-text("Sign Out")');
  await authShown(page2);
  await until(async () => bridge2.callsOf('clear_session').length === 1, 'clear_session offline');
  assert.equal(bridge2.store.has(SESSION_KEY), false);
});

test('a record left in local storage moves to the protected store', async ({ open, page: first }) => {
  const bridge = standardBridge();
  await first.addInitScript((r) => {
    if (!sessionStorage.getItem('seeded')) {
      localStorage.setItem('bf_desktop_auth_v2', r);
      sessionStorage.setItem('seeded', '1');
    }
  }, record({ accessExp: T0 + 60 * MIN, access: 'legacy-at' }));
  const page = await open(bridge);
  await appShown(page);
  assert.equal(await page.evaluate(() => localStorage.getItem('bf_desktop_auth_v2')), null);
  await until(async () => bridge.store.has(SESSION_KEY), 'the moved record');
  assert.equal(JSON.parse(bridge.store.get(SESSION_KEY)).accessToken, 'legacy-at');
  assert.deepEqual(bridge.callsOf('save_session')[0].args, { token: 'legacy-at', user: 'ada@example.com' });
});

test('a start-up slower than 5 s shows the sign-in screen first, then the app', async ({ open }) => {
  const bridge = standardBridge({ stored: record({ accessExp: T0 + 60 * MIN }) });
  const agents = deferred();
  bridge.on('list_team_agents', () => agents.promise);
  const page = await open(bridge, { clock: true });
  await until(async () => bridge.callsOf('list_team_agents').length === 1, 'the agent list request');
  assert.equal(await displayOf(page, 'loading'), 'flex');
  await page.clock.fastForward(5_100);
  await authShown(page);
  agents.resolve([]);
  await appShown(page);
  assert.equal(await displayOf(page, 'auth-screen'), 'none');
  assert.equal(bridge.callsOf('clear_session').length, 0);
});
