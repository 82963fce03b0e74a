import { beforeEach, describe, expect, it, vi } from 'vitest';
import { installBridge, flush } from './bridge-double.js';
import { pageState } from '../../app/core/state.js';
import {
  classifyRefreshFailure, refreshDelayMs, refreshSession, ensureFreshSession, parseExpiry,
  SessionExpiredError, TransientRefreshError,
} from '../../app/auth/session.js';

describe('refresh failure kinds', () => {
  it.each([
    ['Desktop auth refresh failed: HTTP 401 ({"error":"invalid_grant"})', SessionExpiredError],
    ['Desktop auth refresh failed: HTTP 400 ()', SessionExpiredError],
    ['Desktop auth refresh failed: HTTP 403 (forbidden)', SessionExpiredError],
    ['Desktop auth refresh failed: HTTP 404 (no such route)', TransientRefreshError],
    ['Desktop auth refresh failed: HTTP 409 (refresh token revoked)', SessionExpiredError],
    ['not_authenticated', SessionExpiredError],
    // A failure to reach the service, or a server-side failure, is passing
    // even when its text happens to hold one of the lost-session words.
    ['Network error: SSL certificate problem: certificate has expired', TransientRefreshError],
    ['Network error: Operation timed out after 15000 milliseconds', TransientRefreshError],
    ['Desktop auth refresh failed: HTTP 502 (<html>invalid upstream response</html>)', TransientRefreshError],
    ['Desktop auth refresh failed: HTTP 500 (session store expired)', TransientRefreshError],
    ['Parse error: error decoding response body', TransientRefreshError],
  ])('%s', (text, kind) => {
    expect(classifyRefreshFailure(text)).toBeInstanceOf(kind);
    expect(classifyRefreshFailure(new Error(text)).message).toBe(text);
  });

  it('empty texts get a default message', () => {
    expect(classifyRefreshFailure('').message).toBe('Network error during refresh');
  });
});

describe('refresh timing', () => {
  const now = 1_000_000_000_000;
  it.each([
    ['10 minutes left', now + 600_000, 390_000],
    ['30 days left', now + 30 * 86_400_000, 43_200_000],
    ['unknown expiry', null, 5_000],
    ['already expired', now - 3_600_000, 5_000],
    ['6 seconds left', now + 6_000, 5_000],
  ])('%s', (_, expiresAt, delay) => {
    expect(refreshDelayMs(expiresAt, now)).toBe(delay);
  });

  it('parses the service expiry texts', () => {
    expect(parseExpiry('2026-01-01T00:00:00Z')).toBe(Date.parse('2026-01-01T00:00:00Z'));
    expect(parseExpiry('soon')).toBeNull();
    expect(parseExpiry(null)).toBeNull();
    expect(parseExpiry('')).toBeNull();
  });
});

describe('refreshSession', () => {
  let bridge;
  beforeEach(() => {
    document.body.innerHTML = '<div id="loading"></div><div id="auth-screen" style="display:none"></div><div id="app-screen" style="display:block"></div>';
    bridge = installBridge({});
    Object.assign(pageState, { token: 'at-1', refreshToken: 'rt-1', user: 'ada@example.com', accessTokenExpiresAt: 0 });
  });

  it('stores the new tokens, hands them to the native side and writes the record', async () => {
    bridge.on('desktop_auth_refresh', () => ({ ok: true, access_token: 'at-2', refresh_token: 'rt-2', expires_at: '2030-01-01T00:00:00Z', refresh_expires_at: null }));
    expect(await refreshSession()).toBe('at-2');
    await flush();
    expect(pageState).toMatchObject({ token: 'at-2', refreshToken: 'rt-2', accessTokenExpiresAt: Date.parse('2030-01-01T00:00:00Z'), refreshTokenExpiresAt: null });
    expect(bridge.callsOf('save_session')[0].args).toEqual({ token: 'at-2', user: 'ada@example.com' });
    const stored = JSON.parse(bridge.callsOf('plugin:store|set')[0].args.value);
    expect(stored).toEqual({ v: 3, accessToken: 'at-2', refreshToken: 'rt-2', accessTokenExpiresAt: Date.parse('2030-01-01T00:00:00Z'), refreshTokenExpiresAt: null, user: { email: 'ada@example.com' } });
  });

  it('a lost session gives one toast and one sign-out however many callers fail', async () => {
    bridge.on('desktop_auth_refresh', () => { throw new Error('Desktop auth refresh failed: HTTP 401 ()'); });
    const results = await Promise.allSettled([refreshSession(), refreshSession()]);
    expect(results.every((r) => r.reason instanceof SessionExpiredError)).toBe(true);
    expect(bridge.callsOf('desktop_auth_refresh')).toHaveLength(1);
    // A later failure of the same lost session stays quiet.
    await expect(refreshSession()).rejects.toBeInstanceOf(SessionExpiredError);
    await flush();
    expect(document.querySelectorAll('.notif')).toHaveLength(1);
    expect(document.querySelector('.notif-text').textContent).toBe('Session expired — please sign in again');
    expect(bridge.callsOf('clear_session')).toHaveLength(1);
    expect(bridge.callsOf('plugin:store|delete')[0].args).toEqual({ key: 'bf_desktop_auth_v2' });
    expect(document.getElementById('auth-screen').style.display).toBe('flex');
    expect(pageState.token).toBeNull();
  });

  it('a result without both tokens is a lost session', async () => {
    bridge.on('desktop_auth_refresh', () => ({ ok: true, access_token: 'at-2', refresh_token: '' }));
    await expect(refreshSession()).rejects.toThrow('Refresh returned no tokens');
  });

  it('ensureFreshSession never fails and skips a token with time left', async () => {
    bridge.on('desktop_auth_refresh', () => { throw 'Network error: offline'; });
    await expect(ensureFreshSession()).resolves.toBeUndefined();
    expect(bridge.callsOf('desktop_auth_refresh')).toHaveLength(1);
    pageState.accessTokenExpiresAt = Date.now() + 120_000;
    await ensureFreshSession();
    expect(bridge.callsOf('desktop_auth_refresh')).toHaveLength(1);
  });
});

describe('sign-in callbacks', () => {
  beforeEach(() => {
    vi.resetModules();
    document.body.innerHTML = `<div id="loading"></div><div id="auth-screen"></div><div id="app-screen"></div>
      <button id="auth-submit"></button><div id="auth-error" style="display:none"></div><div id="auth-status"></div><main id="main-content"></main>`;
  });

  async function freshModules() {
    const state = await import('../../app/core/state.js');
    const auth = await import('../../app/auth/browser-auth.js');
    await import('../../app/agents/store.js');
    const links = await import('../../app/auth/deep-links.js');
    Object.assign(state.pageState, { token: null, refreshToken: null, appInfo: null });
    return { state, auth, links };
  }

  it('the proof key: 64 hex digits, its S256 challenge, 32 hex digits of state', async () => {
    const { auth } = await freshModules();
    const { codeVerifier, codeChallenge, stateValue } = await auth.makeProofKey();
    expect(codeVerifier).toMatch(/^[0-9a-f]{64}$/);
    expect(stateValue).toMatch(/^[0-9a-f]{32}$/);
    const { createHash } = await import('node:crypto');
    expect(codeChallenge).toBe(createHash('sha256').update(codeVerifier).digest('base64url'));
  });

  it('routes by scheme and path; duplicates and incomplete links go nowhere', async () => {
    const { auth, links, state } = await freshModules();
    const bridge = installBridge({
      desktop_auth_start: () => ({ ok: true, challenge_id: 'c1', state: 's1', connect_url: 'https://x.example/c' }),
      desktop_auth_exchange: () => ({ ok: true, access_token: 'a', refresh_token: 'r', user: null }),
    });
    await auth.startBrowserAuth();
    expect(bridge.callsOf('desktop_auth_start')[0].args).toMatchObject({ platform: 'desktop', deviceName: 'Desktop' });
    links.routeDeepLink('corvane://auth/callback?code=k&state=s1'); // no challenge_id
    links.routeDeepLink('other://auth/callback?code=k&state=s1&challenge_id=c1');
    links.routeDeepLink('corvane://vaultry/upload?paths=x');
    await flush();
    expect(bridge.callsOf('desktop_auth_exchange')).toHaveLength(0);
    expect(document.getElementById('auth-error').style.display).toBe('none');
    // A second launch hands the callback over twice: in its own event and
    // among the links announced while the program runs.
    const callback = 'brindlefox://auth/callback?code=k&state=s1&challenge_id=c1';
    links.routeDeepLinks([callback], 'bf-deep-link-forwarded');
    links.routeDeepLinks([callback], 'new-url');
    links.routeDeepLinks(['corvane://auth/callback?code=k&state=s1&challenge_id=c1']);
    await flush();
    await flush();
    expect(bridge.callsOf('desktop_auth_exchange')).toHaveLength(1);
    expect(state.pageState.token).toBe('a');
    // Signed in, no attempt pending: a new callback is ignored silently.
    links.routeDeepLink('corvane://auth/callback?code=z&state=s1&challenge_id=c1');
    await flush();
    expect(bridge.callsOf('desktop_auth_exchange')).toHaveLength(1);
    expect(document.getElementById('auth-error').style.display).toBe('none');
  });

  it('remembers the last 20 callbacks only', async () => {
    const { auth } = await freshModules();
    installBridge({});
    for (let i = 0; i < 21; i++) await auth.handleAuthCallback(`corvane://auth/callback?code=${i}&state=s&challenge_id=c`);
    const log = vi.spyOn(console, 'log').mockImplementation(() => {});
    await auth.handleAuthCallback('corvane://auth/callback?code=0&state=s&challenge_id=c');
    await auth.handleAuthCallback('corvane://auth/callback?code=20&state=s&challenge_id=c');
    expect(log.mock.calls.filter((c) => c[0] === '[BF] Ignoring duplicate desktop auth callback')).toHaveLength(1);
    log.mockRestore();
  });
});
