// The sign-in card: browser sign-in with its proof key and callback link,
// callbacks that do not belong to the attempt, and service texts shown as text.
import crypto from 'node:crypto';
import {
  test, assert, standardBridge, deferred, authShown, appShown, displayOf, until, settle,
  APP_INFO, SESSION_KEY, T0, MIN,
} from './support/fixtures.mjs';

function base64Url(buf) {
  return buf.toString('base64').replace(/\+/g, '-').replace(/\//g, '_').replace(/=+$/, '');
}

// Starts a browser sign-in from the auth screen; resolves with the start
// arguments the page sent.
async function beginSignIn(page, bridge, start = START) {
  bridge.on('desktop_auth_start', () => start);
  await page.click('#auth-submit');
  await until(async () => bridge.callsOf('plugin:shell|open').length === 1, 'the browser to open');
  await page.waitForFunction(() => !document.getElementById('auth-submit').disabled);
  return bridge.callsOf('desktop_auth_start')[0].args;
}

const START = { ok: true, challenge_id: 'ch-1', state: 'st-1', connect_url: 'https://app.example.com/connect?c=ch-1' };

// What the card shows: status line, error line (when shown) and button.
function card(page) {
  return page.evaluate(() => {
    const error = document.getElementById('auth-error');
    const button = document.getElementById('auth-submit');
    return {
      status: document.getElementById('auth-status').textContent,
      error: getComputedStyle(error).display === 'none' ? null : error.textContent,
      button: `${button.textContent}${button.disabled ? ' (disabled)' : ''}`,
    };
  });
}

const EXCHANGE = {
  ok: true, access_token: 'at-new', refresh_token: 'rt-new', token_type: 'Bearer',
  expires_at: new Date(T0 + 60 * MIN).toISOString(), refresh_expires_at: new Date(T0 + 30 * 24 * 60 * MIN).toISOString(),
  user: { email: 'ada@example.com', user_id: 'u1' },
};

test('start-up without a stored session shows the sign-in screen', async ({ open, shot }) => {
  const bridge = standardBridge();
  const page = await open(bridge, { theme: 'dark' });
  await authShown(page);
  assert.equal(await displayOf(page, 'app-screen'), 'none');
  assert.equal(await displayOf(page, 'loading'), 'none');
  assert.equal(await page.textContent('#auth-submit'), 'Continue In Browser');
  assert.equal(await page.textContent('#conn-status'), 'v0.3.16 · linux');
  assert.equal(bridge.callsOf('save_session').length, 0);
  await shot(page, 'sign-in-dark');
});

test('start-up asks for the app info and the stored session at once', async ({ open }) => {
  const bridge = standardBridge();
  const info = deferred();
  bridge.on('get_app_info', () => info.promise);
  const page = await open(bridge);
  await until(async () => bridge.callsOf('plugin:store|get').length === 1, 'the stored session read while the app info is awaited');
  info.resolve(APP_INFO);
  await authShown(page);
  assert.equal(await page.textContent('#conn-status'), 'v0.3.16 · linux');
});

test('browser sign-in: proof key, callback, exchange, record in the protected store', async ({ open }) => {
  const bridge = standardBridge();
  bridge.on('desktop_auth_exchange', () => EXCHANGE);
  const page = await open(bridge);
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
});

test('the same callback by get-current and by both events is exchanged once', async ({ open }) => {
  const bridge = standardBridge();
  const current = deferred();
  bridge.on('plugin:deep-link|get_current', () => current.promise);
  const exchanged = deferred();
  bridge.on('desktop_auth_exchange', () => exchanged.promise);
  const page = await open(bridge);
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
});

test('callbacks that do not match the attempt fail; a repeated or incomplete one is ignored', async ({ open }) => {
  const bridge = standardBridge();
  bridge.on('desktop_auth_exchange', () => { throw 'Desktop auth exchange failed: HTTP 400 (bad code)'; });
  const page = await open(bridge);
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
});

test('service texts with quotes and markup are shown as text', async ({ open }) => {
  const nasty = `<img src=x onerror="window.__pwned=1"> "quoted" & 'single' <b>bold</b>`;
  const long = `${nasty} ${'<span>padding</span> '.repeat(8)}`;
  const bridge = standardBridge();
  bridge.on('get_app_info', () => ({ ...APP_INFO, version: nasty, platform: '<i>os</i>' }));
  bridge.on('desktop_auth_start', () => { throw `Desktop auth start failed: HTTP 500 (${long})`; });
  const page = await open(bridge);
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
});

test('a browser that cannot be opened is reported on the card, never as opened', async ({ open }) => {
  const bridge = standardBridge();
  const opening = deferred();
  bridge.on('desktop_auth_start', () => START).on('plugin:shell|open', () => opening.promise);
  const page = await open(bridge);
  await authShown(page);
  await page.click('#auth-submit');
  await until(async () => bridge.callsOf('plugin:shell|open').length === 1, 'the browser to be asked for');
  await settle();
  assert.deepEqual(await card(page), { status: 'Preparing secure login challenge…', error: null, button: 'Opening Browser… (disabled)' });
  opening.reject('Operation not supported');
  await page.waitForFunction(() => !document.getElementById('auth-submit').disabled);
  assert.deepEqual(await card(page), {
    status: 'Login did not start. Please try again.',
    error: 'Could not start browser login: Operation not supported',
    button: 'Continue In Browser',
  });
});

test('after Sign Out the sign-in card starts clean', async ({ open }) => {
  const bridge = standardBridge();
  bridge.on('desktop_auth_exchange', () => EXCHANGE).on('desktop_auth_logout', () => ({ ok: true }));
  const page = await open(bridge);
  await authShown(page);
  const fresh = await card(page);
  assert.deepEqual(fresh, { status: 'We will open your browser to approve desktop access.', error: null, button: 'Continue In Browser' });
  await beginSignIn(page, bridge);
  // A callback of another attempt leaves its error on the card; the right one signs in.
  await bridge.emit('bf-deep-link-forwarded', ['corvane://auth/callback?code=a&state=other&challenge_id=ch-1']);
  await until(async () => (await card(page)).error !== null, 'the mismatch error');
  await bridge.emit('bf-deep-link-forwarded', ['corvane://auth/callback?code=c-1&state=st-1&challenge_id=ch-1']);
  await appShown(page);
  await page.click('button:has-text("Sign Out")');
  await authShown(page);
  assert.deepEqual(await card(page), fresh);
});
