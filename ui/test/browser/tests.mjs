// The browser tests. Each gets a fresh page with a scripted bridge.
import assert from 'node:assert/strict';
import crypto from 'node:crypto';
import path from 'node:path';
import { ScriptedBridge, deferred } from './bridge.mjs';

const SESSION_KEY = 'bf_desktop_auth_v2';
const T0 = Date.parse('2026-03-02T10:00:00Z');
const MIN = 60_000;

const APP_INFO = { version: '0.3.16', platform: 'linux', arch: 'x86_64', base_url: 'http://127.0.0.1:9', agent_unread: 0 };

function record({ access = 'at-1', refresh = 'rt-1', accessExp = T0 + 10 * MIN, refreshExp = T0 + 30 * 24 * 60 * MIN, email = 'ada@example.com' } = {}) {
  return JSON.stringify({ v: 3, accessToken: access, refreshToken: refresh, accessTokenExpiresAt: accessExp, refreshTokenExpiresAt: refreshExp, user: { email } });
}

// A bridge with the commands every start-up makes, answered plainly, and a
// protected store kept in memory.
function standardBridge({ stored = null } = {}) {
  const bridge = new ScriptedBridge();
  const store = new Map();
  if (stored !== null) store.set(SESSION_KEY, stored);
  bridge.store = store;
  bridge
    .on('get_app_info', () => APP_INFO)
    .on('plugin:deep-link|get_current', () => [])
    .on('plugin:store|get', ({ key }) => (store.has(key) ? store.get(key) : null))
    .on('plugin:store|set', ({ key, value }) => { store.set(key, value); })
    .on('plugin:store|delete', ({ key }) => { store.delete(key); })
    .on('list_team_agents', () => [])
    .on('get_watched_folders', () => [])
    .on('track_analytics', () => null)
    .on('save_session', () => null)
    .on('clear_session', () => null)
    .on('plugin:shell|open', () => null);
  return bridge;
}

async function open(ctx, bridge, { harness = false, clock = true, theme = null } = {}) {
  const { page, baseUrl } = ctx;
  await bridge.attach(page);
  if (theme) await page.addInitScript((t) => localStorage.setItem('cv_theme', t), theme);
  if (clock) await page.clock.install({ time: T0 });
  await page.goto(`${baseUrl}${harness ? '/harness/' : '/'}index.html`);
  return page;
}

function screenShown(page, id, display) {
  return page.waitForFunction(([i, d]) => {
    const el = document.getElementById(i);
    return el && getComputedStyle(el).display === d;
  }, [id, display], { timeout: 10_000 });
}

const authShown = (page) => screenShown(page, 'auth-screen', 'flex');
const appShown = (page) => screenShown(page, 'app-screen', 'block');

async function displayOf(page, id) {
  return page.evaluate((i) => getComputedStyle(document.getElementById(i)).display, id);
}

async function until(predicate, what, timeoutMs = 5000) {
  const end = Date.now() + timeoutMs;
  for (;;) {
    if (await predicate()) return;
    if (Date.now() > end) throw new Error(`timed out waiting for ${what}`);
    await new Promise((r) => setTimeout(r, 20));
  }
}

// Lets pending bridge round trips settle.
const settle = (ms = 150) => new Promise((r) => setTimeout(r, ms));

function toastTexts(page) {
  return page.$$eval('#notif-container .notif .notif-text', (els) => els.map((e) => e.textContent));
}

async function shot(ctx, page, name) {
  await page.screenshot({ path: path.join(ctx.shotsDir, `${name}.png`) });
}

function base64Url(buf) {
  return buf.toString('base64').replace(/\+/g, '-').replace(/\//g, '_').replace(/=+$/, '');
}

// Starts a browser sign-in from the auth screen; resolves with the start
// arguments the page sent.
async function beginSignIn(page, bridge, start = { ok: true, challenge_id: 'ch-1', state: 'st-1', connect_url: 'https://app.example.com/connect?c=ch-1' }) {
  bridge.on('desktop_auth_start', () => start);
  await page.click('#auth-submit');
  await until(async () => bridge.callsOf('plugin:shell|open').length === 1, 'the browser to open');
  return bridge.callsOf('desktop_auth_start')[0].args;
}

const EXCHANGE = {
  ok: true, access_token: 'at-new', refresh_token: 'rt-new', token_type: 'Bearer',
  expires_at: new Date(T0 + 60 * MIN).toISOString(), refresh_expires_at: new Date(T0 + 30 * 24 * 60 * MIN).toISOString(),
  user: { email: 'ada@example.com', user_id: 'u1' },
};

export const tests = [
  {
    name: 'start-up without a stored session shows the sign-in screen',
    async run(ctx) {
      const bridge = standardBridge();
      const page = await open(ctx, bridge, { theme: 'dark' });
      await authShown(page);
      assert.equal(await displayOf(page, 'app-screen'), 'none');
      assert.equal(await displayOf(page, 'loading'), 'none');
      assert.equal(await page.textContent('#auth-submit'), 'Continue In Browser');
      assert.equal(await page.textContent('#conn-status'), 'v0.3.16 · linux');
      assert.equal(bridge.callsOf('save_session').length, 0);
      await shot(ctx, page, 'sign-in-dark');
    },
  },
  {
    name: 'browser sign-in: proof key, callback, exchange, record in the protected store',
    async run(ctx) {
      const bridge = standardBridge();
      bridge.on('desktop_auth_exchange', () => EXCHANGE);
      const page = await open(ctx, bridge);
      await authShown(page);
      const start = await beginSignIn(page, bridge);
      assert.match(start.stateValue, /^[0-9a-f]{32}$/);
      assert.equal(start.platform, 'linux');
      assert.equal(start.deviceName, 'Desktop linux');
      assert.equal(bridge.callsOf('plugin:shell|open')[0].args.path, 'https://app.example.com/connect?c=ch-1');
      assert.equal(await page.textContent('#auth-status'), 'Browser opened. Approve login there, then return to desktop.');

      await bridge.emit('bf-deep-link-forwarded', ['corvane://auth/callback?code=c-1&state=st-1&challenge_id=ch-1']);
      await appShown(page);
      const ex = bridge.callsOf('desktop_auth_exchange');
      assert.equal(ex.length, 1);
      assert.equal(ex[0].args.challengeId, 'ch-1');
      assert.equal(ex[0].args.code, 'c-1');
      assert.match(ex[0].args.codeVerifier, /^[0-9a-f]{64}$/);
      const challenge = base64Url(crypto.createHash('sha256').update(ex[0].args.codeVerifier, 'utf8').digest());
      assert.equal(start.codeChallenge, challenge);

      await until(async () => bridge.store.has(SESSION_KEY), 'the session record');
      const saved = JSON.parse(bridge.store.get(SESSION_KEY));
      assert.deepEqual(saved, {
        v: 3, accessToken: 'at-new', refreshToken: 'rt-new',
        accessTokenExpiresAt: Date.parse(EXCHANGE.expires_at), refreshTokenExpiresAt: Date.parse(EXCHANGE.refresh_expires_at),
        user: { email: 'ada@example.com' },
      });
      assert.equal(await page.evaluate(() => localStorage.getItem('bf_desktop_auth_v2')), null);
      const events = bridge.callsOf('track_analytics').map((c) => c.args.eventName);
      assert.ok(events.includes('desktop_signin_completed'));
    },
  },
  {
    name: 'a stored session restores, and refreshes at 65 % of the token lifetime',
    async run(ctx) {
      const bridge = standardBridge({ stored: record({ accessExp: T0 + 10 * MIN }) });
      bridge.on('desktop_auth_refresh', () => ({
        ok: true, access_token: 'at-2', refresh_token: 'rt-2', token_type: 'Bearer',
        expires_at: new Date(T0 + 390_000 + 30 * 24 * 60 * MIN).toISOString(), refresh_expires_at: null,
      }));
      const page = await open(ctx, bridge, { theme: 'dark' });
      await appShown(page);
      assert.deepEqual(bridge.callsOf('save_session')[0].args, { token: 'at-1', user: 'ada@example.com' });
      assert.equal(bridge.callsOf('desktop_auth_refresh').length, 0, 'a token with 10 minutes left is not refreshed at start');
      const opened = bridge.callsOf('track_analytics').find((c) => c.args.eventName === 'desktop_app_opened');
      assert.deepEqual(opened.args.properties, { version: '0.3.16', platform: 'linux', restored: true });

      await page.clock.fastForward(389_000);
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
      await shot(ctx, page, 'app-dark');
    },
  },
  {
    name: 'an expired stored token refreshes before the agent list loads',
    async run(ctx) {
      const bridge = standardBridge({ stored: record({ accessExp: T0 - 60 * MIN }) });
      bridge.on('desktop_auth_refresh', () => ({ ok: true, access_token: 'at-2', refresh_token: 'rt-2', expires_at: null, refresh_expires_at: null }));
      const page = await open(ctx, bridge, { clock: true });
      await appShown(page);
      const order = bridge.calls.map((c) => c.cmd);
      assert.ok(order.indexOf('desktop_auth_refresh') >= 0);
      assert.ok(order.indexOf('desktop_auth_refresh') < order.indexOf('list_team_agents'));
      // No expiry from the service: the next refresh comes 5 s later.
      await page.clock.fastForward(5_100);
      await until(async () => bridge.callsOf('desktop_auth_refresh').length === 2, 'the 5 s refresh');
    },
  },
  {
    name: 'a refresh refused with 401 ends on the sign-in screen with one toast and both sessions cleared',
    async run(ctx) {
      const bridge = standardBridge({ stored: record({ accessExp: T0 - 60 * MIN }) });
      bridge.on('desktop_auth_refresh', () => { throw 'Desktop auth refresh failed: HTTP 401 ({"error":"invalid_grant"})'; });
      bridge.on('desktop_auth_logout', () => { throw 'Desktop auth logout failed: HTTP 401 ()'; });
      const page = await open(ctx, bridge, { clock: true });
      await authShown(page);
      await settle();
      assert.equal(await displayOf(page, 'app-screen'), 'none');
      assert.deepEqual(await toastTexts(page), ['Session expired — please sign in again']);
      assert.equal(bridge.callsOf('desktop_auth_refresh').length, 1);
      assert.ok(bridge.callsOf('clear_session').length >= 1, 'the native session is ended');
      assert.equal(bridge.store.has(SESSION_KEY), false);
      assert.equal(bridge.callsOf('list_team_agents').length, 0);
    },
  },
  {
    name: 'a refresh that fails for a network or server reason keeps the session',
    async run(ctx) {
      const failures = [
        'Network error: SSL certificate problem: certificate has expired',
        'Desktop auth refresh failed: HTTP 503 (<html>Token service unavailable: cache expired</html>)',
      ];
      for (const failure of failures) {
        const bridge = standardBridge({ stored: record({ accessExp: T0 - 60 * MIN }) });
        bridge.on('desktop_auth_refresh', () => { throw failure; });
        const sub = await ctx.page.context().newPage();
        const page = await open({ ...ctx, page: sub }, bridge, { clock: true });
        await appShown(page);
        await settle();
        assert.deepEqual(await toastTexts(page), [], failure);
        assert.equal(bridge.callsOf('clear_session').length, 0, failure);
        assert.equal(bridge.store.has(SESSION_KEY), true, failure);
        await sub.close();
      }
    },
  },
  {
    name: 'two features failing with 401 at once share one refresh and retry once each',
    async run(ctx) {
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
      const page = await open(ctx, bridge, { harness: true });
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
      assert.equal(bridge.callsOf('quick_chat_request').length, 2);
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
    },
  },
  {
    name: 'the same callback by get-current and by both events is exchanged once',
    async run(ctx) {
      const bridge = standardBridge();
      const current = deferred();
      bridge.on('plugin:deep-link|get_current', () => current.promise);
      const exchanged = deferred();
      bridge.on('desktop_auth_exchange', () => exchanged.promise);
      const page = await open(ctx, bridge);
      await authShown(page);
      await beginSignIn(page, bridge);
      const link = 'brindlefox://auth/callback?code=c-9&state=st-1&challenge_id=ch-1';
      current.resolve([link]);
      await bridge.emit('deep-link://new-url', [link]);
      await bridge.emit('bf-deep-link-forwarded', [link]);
      await settle();
      exchanged.resolve(EXCHANGE);
      await appShown(page);
      await bridge.emit('bf-deep-link-forwarded', [link]);
      await settle();
      assert.equal(bridge.callsOf('desktop_auth_exchange').length, 1);
      assert.equal(await page.evaluate(() => getComputedStyle(document.getElementById('auth-error')).display), 'none');
    },
  },
  {
    name: 'callbacks that do not match the attempt fail; a repeated or incomplete one is ignored',
    async run(ctx) {
      const bridge = standardBridge();
      bridge.on('desktop_auth_exchange', () => { throw 'Desktop auth exchange failed: HTTP 400 (bad code)'; });
      const page = await open(ctx, bridge);
      await authShown(page);
      await bridge.emit('bf-deep-link-forwarded', ['corvane://auth/callback?code=a&state=s&challenge_id=c']);
      await settle();
      assert.equal(await page.textContent('#auth-error'), 'Login failed: Error: No pending desktop auth session found. Start login again.');
      await beginSignIn(page, bridge);
      await bridge.emit('bf-deep-link-forwarded', ['corvane://auth/callback?code=a&state=other&challenge_id=ch-1']);
      await settle();
      assert.equal(await page.textContent('#auth-error'), 'Login failed: Error: Desktop auth state mismatch. Please retry login.');
      await bridge.emit('deep-link://new-url', ['corvane://auth/callback?code=b&state=st-1&challenge_id=ch-1']);
      await settle();
      assert.equal(await page.textContent('#auth-error'), 'Login failed: Desktop auth exchange failed: HTTP 400 (bad code)');
      assert.equal(await page.textContent('#auth-status'), 'Login failed. Please try again.');
      // The attempt survives a failed exchange; a fresh code completes it.
      bridge.on('desktop_auth_exchange', () => EXCHANGE);
      await bridge.emit('deep-link://new-url', ['corvane://auth/callback?code=missing-challenge&state=st-1']);
      await bridge.emit('deep-link://new-url', ['https://example.com/auth/callback?code=x&state=st-1&challenge_id=ch-1']);
      await settle();
      assert.equal(bridge.callsOf('desktop_auth_exchange').length, 1);
      await bridge.emit('deep-link://new-url', ['corvane://auth/callback?code=d&state=st-1&challenge_id=ch-1']);
      await appShown(page);
      assert.equal(bridge.callsOf('desktop_auth_exchange').length, 2);
    },
  },
  {
    name: 'sign-out ends on the sign-in screen with both sessions cleared',
    async run(ctx) {
      const bridge = standardBridge({ stored: record({ accessExp: T0 + 60 * MIN }) });
      const page = await open(ctx, bridge);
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
      const page2 = await open({ ...ctx, page: await ctx.page.context().newPage() }, bridge2);
      await appShown(page2);
      await page2.click('button:has-text("Sign Out")');
      await authShown(page2);
      await until(async () => bridge2.callsOf('clear_session').length === 1, 'clear_session offline');
      assert.equal(bridge2.store.has(SESSION_KEY), false);
    },
  },
  {
    name: 'a record left in local storage moves to the protected store',
    async run(ctx) {
      const bridge = standardBridge();
      await ctx.page.addInitScript((r) => {
        if (!sessionStorage.getItem('seeded')) {
          localStorage.setItem('bf_desktop_auth_v2', r);
          sessionStorage.setItem('seeded', '1');
        }
      }, record({ accessExp: T0 + 60 * MIN, access: 'legacy-at' }));
      const page = await open(ctx, bridge);
      await appShown(page);
      assert.equal(await page.evaluate(() => localStorage.getItem('bf_desktop_auth_v2')), null);
      await until(async () => bridge.store.has(SESSION_KEY), 'the moved record');
      assert.equal(JSON.parse(bridge.store.get(SESSION_KEY)).accessToken, 'legacy-at');
      assert.deepEqual(bridge.callsOf('save_session')[0].args, { token: 'legacy-at', user: 'ada@example.com' });
    },
  },
  {
    name: 'a start-up slower than 5 s shows the sign-in screen first, then the app',
    async run(ctx) {
      const bridge = standardBridge({ stored: record({ accessExp: T0 + 60 * MIN }) });
      const agents = deferred();
      bridge.on('list_team_agents', () => agents.promise);
      const page = await open(ctx, bridge, { clock: true });
      await until(async () => bridge.callsOf('list_team_agents').length === 1, 'the agent list request');
      assert.equal(await displayOf(page, 'loading'), 'flex');
      await page.clock.fastForward(5_100);
      await authShown(page);
      agents.resolve([]);
      await appShown(page);
      assert.equal(await displayOf(page, 'auth-screen'), 'none');
      assert.equal(bridge.callsOf('clear_session').length, 0);
    },
  },
  {
    name: 'service texts with quotes and markup are shown as text',
    async run(ctx) {
      const nasty = `<img src=x onerror="window.__pwned=1"> "quoted" & 'single' <b>bold</b>`;
      const long = `${nasty} ${'<span>padding</span> '.repeat(8)}`;
      const bridge = standardBridge();
      bridge.on('get_app_info', () => ({ ...APP_INFO, version: nasty, platform: '<i>os</i>' }));
      bridge.on('desktop_auth_start', () => { throw `Desktop auth start failed: HTTP 500 (${long})`; });
      const page = await open(ctx, bridge);
      await authShown(page);
      assert.equal(await page.textContent('#conn-status'), `v${nasty} · <i>os</i>`);
      await page.click('#auth-submit');
      await until(async () => (await page.textContent('#auth-error')).length > 0, 'the start error');
      const startText = `Desktop auth start failed: HTTP 500 (${long})`;
      assert.ok(startText.length > 120);
      const expected = `Could not start browser login: ${startText.length > 120 ? `${startText.slice(0, 120)}...` : startText}`;
      assert.equal(await page.textContent('#auth-error'), expected);
      assert.equal(await page.textContent('#auth-status'), 'Login did not start. Please try again.');
      // An exchange failure carrying the service's markup, too.
      bridge.on('desktop_auth_start', () => ({ ok: true, challenge_id: 'c"1', state: "s'1", connect_url: 'https://app.example.com/c' }));
      bridge.on('desktop_auth_exchange', () => { throw `Desktop auth exchange failed: HTTP 400 (${nasty})`; });
      await page.click('#auth-submit');
      await until(async () => bridge.callsOf('plugin:shell|open').length === 1, 'the browser to open');
      await bridge.emit('bf-deep-link-forwarded', [`corvane://auth/callback?code=1&state=${encodeURIComponent("s'1")}&challenge_id=${encodeURIComponent('c"1')}`]);
      await until(async () => (await page.textContent('#auth-error')).startsWith('Login failed'), 'the exchange error');
      assert.equal(await page.textContent('#auth-error'), `Login failed: Desktop auth exchange failed: HTTP 400 (${nasty})`);
      const injected = await page.evaluate(() => ({
        elements: document.querySelectorAll('#auth-error *, #conn-status *, #auth-status *').length,
        pwned: window.__pwned === 1,
      }));
      assert.deepEqual(injected, { elements: 0, pwned: false });
    },
  },
  {
    name: 'the stored theme is painted before the script runs',
    async run(ctx) {
      // "auto" follows the system's preference; an unknown mode reads as "auto".
      await ctx.page.emulateMedia({ colorScheme: 'dark' });
      const probe = await open(ctx, standardBridge(), { theme: 'sepia' });
      await authShown(probe);
      assert.deepEqual(await probe.evaluate(() => [document.documentElement.getAttribute('data-theme'), getComputedStyle(document.body).backgroundColor]), ['auto', 'rgb(15, 15, 15)']);
      const bridge = standardBridge({ stored: record({ accessExp: T0 + 60 * MIN }) });
      ctx.page = await ctx.page.context().newPage();
      const page = await open(ctx, bridge, { theme: 'light' });
      await appShown(page);
      const look = await page.evaluate(() => ({
        theme: document.documentElement.getAttribute('data-theme'),
        bg: getComputedStyle(document.body).backgroundColor,
        platform: document.documentElement.classList.contains('platform-linux'),
      }));
      assert.deepEqual(look, { theme: 'light', bg: 'rgb(255, 255, 255)', platform: true });
      await shot(ctx, page, 'app-light');
      bridge.on('desktop_auth_logout', () => ({ ok: true }));
      await page.click('button:has-text("Sign Out")');
      await authShown(page);
      await shot(ctx, page, 'sign-in-light');
    },
  },
  {
    name: 'web links in rendered content open in the browser; its data attributes do nothing',
    async run(ctx) {
      const bridge = standardBridge({ stored: record({ accessExp: T0 + 60 * MIN }) });
      const page = await open(ctx, bridge, { harness: true });
      await appShown(page);
      const before = page.url();
      await page.evaluate(() => {
        const host = document.getElementById('main-content');
        host.insertAdjacentHTML('beforeend', window.__bfTest.renderedContentHost(
          '<a id="md-link" href="https://example.com/docs">docs</a> <a id="md-js" href="javascript:window.__pwned=1">js</a>'
          + '<img src="x" onerror="window.__pwned=1"><button id="md-tg" data-bf-tg-username="evil_bot">tg</button>',
        ));
        host.insertAdjacentHTML('beforeend', '<button id="own-tg" data-bf-tg-username="good_bot">tg</button>');
      });
      assert.deepEqual(await page.evaluate(() => ({
        handlers: document.querySelectorAll('[data-bf-markdown] [onerror]').length,
        jsHref: document.getElementById('md-js').getAttribute('href'),
        tg: document.getElementById('md-tg').hasAttribute('data-bf-tg-username'),
      })), { handlers: 0, jsHref: null, tg: false });
      await page.evaluate(() => document.getElementById('md-tg').setAttribute('data-bf-tg-username', 'evil_bot'));
      await page.click('#md-js');
      await page.click('#md-link');
      await page.click('#md-tg');
      await page.click('#own-tg');
      await settle();
      assert.equal(page.url(), before);
      assert.equal(await page.evaluate(() => window.__pwned), undefined);
      assert.deepEqual(bridge.callsOf('plugin:shell|open').map((c) => c.args.path), ['https://example.com/docs', 'https://t.me/good_bot']);
    },
  },
];
