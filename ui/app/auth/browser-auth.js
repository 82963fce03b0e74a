// Signing in through the default browser: a proof-key challenge, the
// browser approval, and the callback link that brings the code back.
import { invoke, openUrl, errorText } from '../bridge.js';
import { pageState } from '../core/state.js';
import { trackEvent } from '../core/analytics.js';
import { clearFatalNotice, hasSession, parseExpiry, persistSession } from './session.js';
import { checkSession, enterSignedIn } from './signed-in.js';
import { servicePlatform, deviceName } from './identity.js';

const MAX_RECENT_CALLBACKS = 20;
const MAX_ERROR_CHARS = 120;

let pendingAttempt = null; // {challengeId, state, codeVerifier}
const recentCallbacks = new Set();

export function pendingAuthAttempt() {
  return pendingAttempt;
}

function hex(bytes) {
  return Array.from(bytes, (b) => b.toString(16).padStart(2, '0')).join('');
}

function randomHex(byteCount) {
  const bytes = new Uint8Array(byteCount);
  crypto.getRandomValues(bytes);
  return hex(bytes);
}

function base64Url(bytes) {
  let binary = '';
  for (const b of bytes) binary += String.fromCharCode(b);
  return btoa(binary).replace(/\+/g, '-').replace(/\//g, '_').replace(/=+$/, '');
}

// The code verifier (64 hex digits), its S256 challenge and the state value.
export async function makeProofKey() {
  const codeVerifier = randomHex(32);
  const digest = await crypto.subtle.digest('SHA-256', new TextEncoder().encode(codeVerifier));
  return { codeVerifier, codeChallenge: base64Url(new Uint8Array(digest)), stateValue: randomHex(16) };
}

// What the card says before any attempt; it says it again after a sign-in,
// so that the next time it shows (after Sign Out) it starts clean.
const FIRST_STATUS = document.getElementById('auth-status')?.textContent ?? '';

function setStatus(text, tone) {
  const el = document.getElementById('auth-status');
  if (!el) return;
  el.textContent = text;
  el.classList.remove('status-muted', 'status-danger');
  if (tone) el.classList.add(`status-${tone}`);
}

function showAuthError(text) {
  const el = document.getElementById('auth-error');
  if (!el) return;
  el.textContent = text;
  el.style.display = 'block';
}

function hideAuthError() {
  const el = document.getElementById('auth-error');
  if (!el) return;
  el.textContent = '';
  el.style.display = 'none';
}

export async function startBrowserAuth() {
  const button = document.getElementById('auth-submit');
  hideAuthError();
  if (button) {
    button.disabled = true;
    button.textContent = 'Opening Browser…';
  }
  setStatus('Preparing secure login challenge…', 'muted');
  try {
    const { codeVerifier, codeChallenge, stateValue } = await makeProofKey();
    const started = await invoke('desktop_auth_start', {
      codeChallenge,
      stateValue,
      platform: servicePlatform(),
      deviceName: deviceName(),
    });
    const attempt = { challengeId: started.challenge_id, state: started.state, codeVerifier };
    pendingAttempt = attempt;
    // Said only once the browser is open (when it cannot be, the card says
    // so), and only while this attempt still waits for its callback.
    await openUrl(started.connect_url);
    if (pendingAttempt === attempt) setStatus('Browser opened. Approve login there, then return to desktop.');
  } catch (error) {
    let text = errorText(error);
    console.error('[BF] startBrowserAuth failed:', text);
    if (text.length > MAX_ERROR_CHARS) text = `${text.slice(0, MAX_ERROR_CHARS)}...`;
    showAuthError(`Could not start browser login: ${text}`);
    setStatus('Login did not start. Please try again.', 'danger');
  } finally {
    if (button) {
      button.disabled = false;
      button.textContent = 'Continue In Browser';
    }
  }
}

function callbackParams(url) {
  let parsed;
  try {
    parsed = new URL(url);
  } catch {
    return null;
  }
  const code = parsed.searchParams.get('code');
  const state = parsed.searchParams.get('state');
  const challengeId = parsed.searchParams.get('challenge_id');
  if (code === null || state === null || challengeId === null) return null;
  return { code, state, challengeId };
}

function rememberCallback(key) {
  recentCallbacks.add(key);
  while (recentCallbacks.size > MAX_RECENT_CALLBACKS) {
    recentCallbacks.delete(recentCallbacks.values().next().value);
  }
}

export async function handleAuthCallback(url) {
  const params = callbackParams(url);
  if (!params) return;
  const key = `${params.challengeId}:${params.state}:${params.code}`;
  if (recentCallbacks.has(key)) {
    console.log('[BF] Ignoring duplicate desktop auth callback');
    return;
  }
  rememberCallback(key);
  try {
    if (!pendingAttempt) {
      if (hasSession()) {
        console.log('[BF] Callback received after session already established; ignoring.');
        return;
      }
      throw new Error('No pending desktop auth session found. Start login again.');
    }
    if (params.state !== pendingAttempt.state || params.challengeId !== pendingAttempt.challengeId) {
      throw new Error('Desktop auth state mismatch. Please retry login.');
    }
    setStatus('Completing login…');
    const result = await invoke('desktop_auth_exchange', {
      challengeId: params.challengeId,
      code: params.code,
      codeVerifier: pendingAttempt.codeVerifier,
      platform: servicePlatform(),
      deviceName: deviceName(),
    });
    pageState.token = result.access_token;
    pageState.refreshToken = result.refresh_token;
    pageState.accessTokenExpiresAt = parseExpiry(result.expires_at);
    pageState.refreshTokenExpiresAt = parseExpiry(result.refresh_expires_at);
    pageState.user = result.user?.email ?? null;
    clearFatalNotice();
    console.log('[BF] desktop_auth_exchange success for user:', pageState.user);
    persistSession();
    trackEvent('desktop_signin_completed', {
      version: pageState.appInfo?.version,
      platform: servicePlatform(),
    });
    try {
      await checkSession();
    } catch {
      /* the agent list loads again later */
    }
    pendingAttempt = null;
    enterSignedIn({ fresh: true, restored: false });
    hideAuthError();
    setStatus(FIRST_STATUS);
  } catch (error) {
    const text = typeof error === 'string' ? error : String(error);
    showAuthError(`Login failed: ${text}`);
    setStatus('Login failed. Please try again.', 'danger');
  }
}
