// The Computer panel on the page: waking the remote computer, showing its
// view in a sandboxed frame, keeping the session alive, the busy pill,
// turning it off, and full screen.
import { takeoverRequest } from '../core/proxy.js';
import { pageState } from '../core/state.js';
import { openExternalUrl } from '../core/external.js';
import { serviceAddress } from '../core/service-address.js';
import { absoluteSessionUrl, afterWakeFailure } from './session-rules.js';
import { loadingOverlayMarkup, wakeFailedMarkup, turnedOffMarkup, FRAME_SANDBOX } from './markup.js';

export const STATUS_EVERY_MS = 4000;
export const KEEPALIVE_EVERY_MS = 90_000;
export const LOAD_TIMEOUT_MS = 35_000;

export const computerState = {
  statusTimer: null, keepaliveTimer: null, loadTimer: null,
  opened: false, autoRetried: false, lastUrl: null, cssFullscreen: false, fsBound: false,
  openSeq: 0,
};
const st = computerState;

const $ = (id) => document.getElementById(id);
const call = (method, path) => takeoverRequest(method, path, {});

function stopTimers() {
  clearInterval(st.statusTimer);
  clearInterval(st.keepaliveTimer);
  clearTimeout(st.loadTimer);
  st.statusTimer = null;
  st.keepaliveTimer = null;
  st.loadTimer = null;
}

function showOverlay(text) {
  const host = $('computer-frame-host');
  if (!host) return;
  let overlay = $('computer-loading');
  if (!overlay) {
    host.insertAdjacentHTML('afterbegin', loadingOverlayMarkup(text));
    overlay = $('computer-loading');
  }
  overlay.classList.remove('hidden');
  overlay.querySelector('.computer-loading-text').textContent = text;
}

function setBusy(busy) {
  $('computer-busy')?.classList.toggle('hidden', !busy);
}

async function pollStatus() {
  try {
    const json = await call('GET', '/app/computer/status');
    setBusy(json?.busy === true);
  } catch {
    /* the pill keeps its last state */
  }
}

function startPolls() {
  clearInterval(st.statusTimer);
  pollStatus();
  st.statusTimer = setInterval(pollStatus, STATUS_EVERY_MS);
  clearInterval(st.keepaliveTimer);
  const keepAlive = () => call('POST', '/app/computer/keepalive').catch(() => {});
  keepAlive();
  st.keepaliveTimer = setInterval(keepAlive, KEEPALIVE_EVERY_MS);
}

// Each load gets a host of its own: the overlay and exactly one frame.
function loadFrame(url, seq) {
  const host = $('computer-frame-host');
  if (!host) return;
  st.lastUrl = url;
  host.innerHTML = loadingOverlayMarkup(st.autoRetried ? 'Still waking your Computer — retrying…' : 'Waking your Computer…');
  const frame = document.createElement('iframe');
  frame.title = 'Your Computer';
  frame.className = 'computer-frame';
  frame.setAttribute('sandbox', FRAME_SANDBOX);
  frame.setAttribute('allow', 'clipboard-read; clipboard-write; fullscreen');
  frame.setAttribute('allowfullscreen', '');
  frame.addEventListener('load', () => {
    if (seq !== st.openSeq) return;
    clearTimeout(st.loadTimer);
    st.loadTimer = null;
    $('computer-loading')?.classList.add('hidden');
  });
  frame.src = url;
  host.appendChild(frame);
  clearTimeout(st.loadTimer);
  st.loadTimer = setTimeout(() => {
    if (seq === st.openSeq) wakeFailure(seq);
  }, LOAD_TIMEOUT_MS);
}

async function startSession(seq) {
  try {
    const json = await call('POST', '/app/computer/session');
    if (typeof json?.url !== 'string' || !json.url) throw new Error('no session');
    if (seq !== st.openSeq || !st.opened) return;
    loadFrame(absoluteSessionUrl(json.url, serviceAddress()), seq);
    startPolls();
  } catch (e) {
    if (seq !== st.openSeq || !st.opened) return;
    console.error('[BF] computer session failed:', e?.message || String(e));
    wakeFailure(seq);
  }
}

function wakeFailure(seq) {
  clearTimeout(st.loadTimer);
  st.loadTimer = null;
  const { state, next } = afterWakeFailure(st);
  st.autoRetried = state.autoRetried;
  if (next === 'retry') {
    showOverlay('Still waking your Computer — retrying…');
    startSession(seq);
    return;
  }
  // Given up: nothing keeps polling a computer that is not shown.
  stopTimers();
  const host = $('computer-frame-host');
  if (!host) return;
  host.innerHTML = wakeFailedMarkup(!!st.lastUrl);
  $('computer-retry-btn')?.addEventListener('click', () => {
    st.autoRetried = false;
    openComputer();
  });
  $('computer-newtab-btn')?.addEventListener('click', () => openExternalUrl(st.lastUrl));
}

export function openComputer() {
  clearTimeout(st.loadTimer);
  st.loadTimer = null;
  st.autoRetried = false;
  setBusy(false);
  $('computer-power-btn')?.classList.remove('hidden');
  bindControls();
  const host = $('computer-frame-host');
  if (host) host.innerHTML = loadingOverlayMarkup('Waking your Computer…');
  st.opened = true;
  st.openSeq += 1;
  return startSession(st.openSeq);
}

export function closeComputer({ pause = false } = {}) {
  stopTimers();
  st.openSeq += 1; // answers of the session just closed are dropped
  if (!st.opened) return;
  st.opened = false;
  st.lastUrl = null;
  call('POST', pause ? '/app/computer/close?pause=1' : '/app/computer/close').catch(() => {});
}

export function turnOffComputer() {
  closeComputer({ pause: true });
  $('computer-power-btn')?.classList.add('hidden');
  setBusy(false);
  const host = $('computer-frame-host');
  if (!host) return;
  host.innerHTML = turnedOffMarkup();
  $('computer-turnon-btn')?.addEventListener('click', () => openComputer());
}

export function leaveComputer() {
  leaveFullscreen();
  closeComputer();
}

// ---- full screen ----

function fullscreenElement() {
  return document.fullscreenElement || document.webkitFullscreenElement || null;
}

export function isFullscreen() {
  const host = $('computer-tab-host');
  if (st.cssFullscreen) return true;
  const el = fullscreenElement();
  return !!(host && el && (el === host || host.contains(el)));
}

function updateControls() {
  const host = $('computer-tab-host');
  const btn = $('computer-fs-btn');
  const fs = isFullscreen();
  host?.classList.toggle('computer-is-fs', fs);
  host?.classList.toggle('computer-css-fs', st.cssFullscreen);
  if (btn) {
    const label = fs ? 'Exit fullscreen' : 'Fullscreen';
    btn.innerHTML = `<i class="bi ${fs ? 'bi-fullscreen-exit' : 'bi-arrows-fullscreen'}"></i>`;
    btn.title = label;
    btn.setAttribute('aria-label', label);
  }
}

function leaveFullscreen() {
  if (st.cssFullscreen) {
    st.cssFullscreen = false;
  } else if (fullscreenElement()) {
    try {
      const out = (document.exitFullscreen || document.webkitExitFullscreen)?.call(document);
      out?.catch?.(() => {});
    } catch {
      /* left by the web view anyway */
    }
  }
  updateControls();
}

function checkedLater(what) {
  return new Promise((resolve, reject) => setTimeout(() => (fullscreenElement() ? resolve() : reject(new Error(what))), 60));
}

function requestFullscreen(host) {
  if (typeof host.requestFullscreen === 'function') {
    const out = host.requestFullscreen();
    return out && typeof out.then === 'function' ? out : checkedLater('fullscreen did not stick');
  }
  if (typeof host.webkitRequestFullscreen === 'function') {
    host.webkitRequestFullscreen();
    return checkedLater('webkit fullscreen did not stick');
  }
  return Promise.reject(new Error('no fullscreen'));
}

export async function toggleFullscreen() {
  if (isFullscreen()) {
    leaveFullscreen();
    return;
  }
  const host = $('computer-tab-host');
  if (!host) return;
  try {
    await requestFullscreen(host);
  } catch {
    st.cssFullscreen = true; // the full-window fallback
  }
  updateControls();
}

function bindControls() {
  const power = $('computer-power-btn');
  const fsBtn = $('computer-fs-btn');
  if (power && !power.dataset.bound) {
    power.dataset.bound = '1';
    power.addEventListener('click', turnOffComputer);
  }
  if (fsBtn && !fsBtn.dataset.bound) {
    fsBtn.dataset.bound = '1';
    fsBtn.addEventListener('click', toggleFullscreen);
  }
  if (st.fsBound) return;
  st.fsBound = true;
  document.addEventListener('fullscreenchange', updateControls);
  document.addEventListener('webkitfullscreenchange', updateControls);
  document.addEventListener('keydown', (e) => {
    if (e.key === 'Escape' && st.cssFullscreen) {
      st.cssFullscreen = false;
      updateControls();
    }
  });
}

// At sign-in and on a restored session: the navigator item shows only
// when the service confirms the user has a computer.
export async function probeComputer() {
  if (!pageState.token) return;
  try {
    await call('GET', '/app/computer/status');
    $('sidebar-item-computer')?.classList.remove('hidden');
  } catch {
    /* stays hidden */
  }
}
