// What every browser test file imports: Playwright's `test` with this page's
// fixtures, and the helpers the tests share.
//
// How to add a browser test: a feature's tests go in
// ui/test/browser/<feature>.mjs (the config gathers every .mjs file there;
// this support/ folder is not gathered).
//
//   import { test, assert, standardBridge, signedInRecord, appShown } from './support/fixtures.mjs';
//
//   test('the panel lists what the service answers', async ({ open }) => {
//     const bridge = standardBridge({ stored: signedInRecord() })
//       .on('tasks_request', () => ({ status: 200, json: { tasks: [] } }));
//     const page = await open(bridge);          // the built page on this bridge
//     await appShown(page);
//     await page.click('...');
//     assert.equal(bridge.callsOf('tasks_request').length, 1);
//   });
//
// Run them with `npm run test:browser` (after `npm run build`); one file with
// `npm run test:browser -- tasks.mjs`, by name with `-- -g "lists what"`.
//
// Fixtures (besides Playwright's own `page`, `context`, `browser`):
//   open(bridge, { page, harness, clock, theme }) attaches the scripted
//     bridge, loads the page and answers it. `clock: true` (the default)
//     installs a fake clock at T0 (`page.clock.fastForward(ms)` moves it);
//     `theme: 'dark' | 'light'` stores the theme before the first paint;
//     `harness: true` loads the harness build, where window.__bfTest holds
//     what support/expose.js hands the tests; `page` another tab of the
//     same context (`await context.newPage()`).
//   shot(page, name) keeps a screenshot in ui/test-results/screenshots/.
//   baseUrl: the local server of the built page (127.0.0.1, per worker).
// Every page of a test is cut off from hosts other than 127.0.0.1, and an
// uncaught error in any of them fails the test.
//
// The scripted bridge (support/bridge.mjs): `bridge.on(cmd, (args) => value)`
// answers a command (throw a string to reject it; unanswered commands get
// null), `bridge.callsOf(cmd)` lists the calls, `bridge.emit(event, payload)`
// sends a native event. `standardBridge()` answers what every start-up asks.
import assert from 'node:assert/strict';
import path from 'node:path';
import { test as base, expect } from '@playwright/test';
import { ScriptedBridge, deferred } from './bridge.mjs';
import { startStaticServer } from './server.mjs';
import { DIST_DIR, HARNESS_DIR, SHOTS_DIR } from './paths.mjs';

export { assert, expect, ScriptedBridge, deferred };

export const SESSION_KEY = 'bf_desktop_auth_v2';
export const T0 = Date.parse('2026-03-02T10:00:00Z');
export const MIN = 60_000;
export const APP_INFO = { version: '0.3.16', platform: 'linux', arch: 'x86_64', base_url: 'http://127.0.0.1:9', agent_unread: 0 };

// A stored session record as the page keeps it.
export function record({ access = 'at-1', refresh = 'rt-1', accessExp = T0 + 10 * MIN, refreshExp = T0 + 30 * 24 * 60 * MIN, email = 'ada@example.com' } = {}) {
  return JSON.stringify({ v: 3, accessToken: access, refreshToken: refresh, accessTokenExpiresAt: accessExp, refreshTokenExpiresAt: refreshExp, user: { email } });
}

// A record whose token needs no refresh during a test: the page starts on
// the app screen.
export const signedInRecord = () => record({ accessExp: T0 + 60 * MIN });

// A bridge with the commands every start-up makes, answered plainly, and a
// protected store kept in memory (`bridge.store`).
export function standardBridge({ stored = null } = {}) {
  const bridge = new ScriptedBridge();
  const store = new Map();
  const openTaskStreams = new Map();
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
    .on('plugin:shell|open', () => null)
    // The background work of a signed-in page, answered as a quiet account:
    // no inbox events or notifications, no activity feed, no update.
    .on('list_inbox_items', () => [])
    .on('set_agent_unread', () => null)
    .on('poll_inbox_events', ({ cursor }) => ({ ok: true, events: [], next_cursor: cursor ?? '', server_time: null }))
    .on('poll_desktop_notifications', ({ cursor }) => ({ ok: true, notifications: [], next_cursor: cursor ?? '', server_time: null }))
    .on('gleanwire_request', () => ({ status: 404, json: { error: 'not_found' } }))
    .on('check_update_available', () => ({ available: false, current_version: '0.3.16', new_version: null }))
    // The task stream stays open, as the native side's does, until the page
    // cancels it (a stream that ended at once would be reopened, each time
    // with a session check).
    .on('tasks_stream', ({ requestId }) => new Promise((resolve) => openTaskStreams.set(requestId, resolve)))
    .on('tasks_stream_cancel', ({ requestId }) => {
      openTaskStreams.get(requestId)?.(null);
      openTaskStreams.delete(requestId);
    });
  return bridge;
}

export const test = base.extend({
  baseUrl: [async ({}, use) => {
    const server = await startStaticServer({ '/': DIST_DIR, '/harness/': HARNESS_DIR });
    await use(server.url);
    await server.close();
  }, { scope: 'worker' }],

  context: async ({ context }, use) => {
    // Only the local server is reachable; web fonts and the like are cut off.
    await context.route((url) => url.hostname !== '127.0.0.1', (route) => route.abort());
    const pageErrors = [];
    const watch = (p) => p.on('pageerror', (e) => pageErrors.push(e));
    context.pages().forEach(watch);
    context.on('page', watch);
    await use(context);
    if (pageErrors.length) throw new Error(`uncaught page error: ${pageErrors[0].message}`);
  },

  open: async ({ page: firstPage, baseUrl }, use) => {
    const opened = new Set();
    await use(async (bridge, { page = firstPage, harness = false, clock = true, theme = null } = {}) => {
      opened.add(page);
      await bridge.attach(page);
      // Init scripts run in every frame; a sandboxed one has no storage.
      if (theme) await page.addInitScript((t) => { try { localStorage.setItem('cv_theme', t); } catch { /* a sandboxed frame */ } }, theme);
      if (clock) await page.clock.install({ time: T0 });
      await page.goto(`${baseUrl}${harness ? '/harness/' : '/'}index.html`);
      return page;
    });
    // Whatever state a test leaves the page in, nothing marked hidden may
    // still be on screen (and so take clicks).
    for (const page of opened) {
      if (page.isClosed()) continue;
      const shown = await hiddenButShown(page).catch(() => []);
      if (shown.length) throw new Error(`hidden but on screen: ${shown.join(', ')}`);
    }
  },

  shot: async ({}, use) => {
    await use((page, name) => page.screenshot({ path: path.join(SHOTS_DIR, `${name}.png`) }));
  },
});

// -- waiting on the page ------------------------------------------------------

export function screenShown(page, id, display) {
  return page.waitForFunction(([i, d]) => {
    const el = document.getElementById(i);
    return el && getComputedStyle(el).display === d;
  }, [id, display], { timeout: 10_000 });
}

export const authShown = (page) => screenShown(page, 'auth-screen', 'flex');
export const appShown = (page) => screenShown(page, 'app-screen', 'block');

export function displayOf(page, id) {
  return page.evaluate((i) => getComputedStyle(document.getElementById(i)).display, id);
}

// Elements that carry the `hidden` attribute or class yet still have a box,
// each as a short selector.
export function hiddenButShown(page) {
  return page.evaluate(() => [...document.querySelectorAll('[hidden], .hidden')]
    .filter((el) => el.getClientRects().length > 0)
    .map((el) => el.tagName.toLowerCase() + (el.id ? `#${el.id}` : '') + [...el.classList].map((c) => `.${c}`).join('')));
}

// Polls a test-side condition (bridge calls, the store) until it holds.
export async function until(predicate, what, timeoutMs = 5000) {
  const end = Date.now() + timeoutMs;
  for (;;) {
    if (await predicate()) return;
    if (Date.now() > end) throw new Error(`timed out waiting for ${what}`);
    await new Promise((r) => setTimeout(r, 20));
  }
}

// Lets pending bridge round trips settle.
export const settle = (ms = 150) => new Promise((r) => setTimeout(r, ms));

export function toastTexts(page) {
  return page.$$eval('#notif-container .notif .notif-text', (els) => els.map((e) => e.textContent));
}
