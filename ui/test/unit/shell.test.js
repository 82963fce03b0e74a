import fs from 'node:fs';
import path from 'node:path';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { installBridge, flush } from './bridge-double.js';
import { invoke, listen } from '../../app/bridge.js';
import { pageState } from '../../app/core/state.js';
import { showToast, MAX_TOASTS } from '../../app/core/toast.js';
import { openExternalUrl } from '../../app/core/external.js';
import { trackEvent } from '../../app/core/analytics.js';
import { openGenericConfirm, executeConfirmAction } from '../../app/core/modal.js';
import { register, resetRegistryForTests } from '../../app/core/registry.js';
import { switchPanel, panelKey } from '../../app/shell/panels.js';
import { onKeyDown } from '../../app/shell/keys.js';
import { chatKeys } from '../../app/chat/keys.js';
import { THEME_WEB_TO_DESKTOP } from '../../lib/theme-presets/index.js';

describe('the bridge', () => {
  it('rejects with the plain error text, whatever the transport wraps it in', async () => {
    installBridge({ a: () => { throw new Error('API error: HTTP 502'); }, b: () => { throw 'not_authenticated'; }, c: () => undefined });
    await expect(invoke('a')).rejects.toBe('API error: HTTP 502');
    await expect(invoke('b')).rejects.toBe('not_authenticated');
    expect(await invoke('c')).toBeNull();
  });

  it('delivers native events to listeners until they unlisten', async () => {
    const seen = [];
    const unlisten = await listen('tasks-change', (m) => seen.push(m));
    window.__corvane_emit('tasks-change', { request_id: 'r', event: 'ready', data: '' });
    window.__corvane_emit('other', 1);
    unlisten();
    window.__corvane_emit('tasks-change', 2);
    expect(seen).toEqual([{ event: 'tasks-change', payload: { request_id: 'r', event: 'ready', data: '' } }]);
  });
});

describe('toasts', () => {
  beforeEach(() => {
    vi.useFakeTimers();
    document.body.innerHTML = '';
  });
  afterEach(() => vi.useRealTimers());

  it('stay 3.5 s by default, durationMs when given, then fade out', () => {
    showToast('Saved', 'success');
    showToast('Uploading', 'info', { durationMs: 7000 });
    expect(document.querySelectorAll('#notif-container .notif')).toHaveLength(2);
    vi.advanceTimersByTime(3500 + 300);
    expect([...document.querySelectorAll('.notif-text')].map((e) => e.textContent)).toEqual(['Uploading']);
    vi.advanceTimersByTime(6999 - 3800);
    expect(document.querySelectorAll('.notif')).toHaveLength(1);
    vi.advanceTimersByTime(1 + 300);
    expect(document.querySelectorAll('.notif')).toHaveLength(0);
  });

  it('show the newest few of a burst; the oldest go at once, other notices in the column stay', () => {
    const notice = document.createElement('div');
    notice.className = 'update-toast';
    document.body.appendChild(document.createElement('div')).id = 'notif-container';
    document.getElementById('notif-container').appendChild(notice);
    for (let i = 1; i <= MAX_TOASTS + 3; i++) showToast(`Failed ${i}`, 'error');
    const texts = [...document.querySelectorAll('#notif-container .notif-text')].map((e) => e.textContent);
    expect(texts).toEqual(Array.from({ length: MAX_TOASTS }, (_, i) => `Failed ${i + 4}`));
    expect(notice.isConnected).toBe(true);
    vi.advanceTimersByTime(3500 + 300);
    expect(document.querySelectorAll('.notif')).toHaveLength(0);
  });

  it('show their text as text, with the symbol of their kind', () => {
    for (const kind of ['success', 'error', 'info', 'warn', 'other']) showToast('<b>"x"</b>', kind);
    expect([...document.querySelectorAll('.notif-symbol')].map((e) => e.textContent)).toEqual(['✓', '✕', '›', '⚠', '›']);
    expect(document.querySelector('.notif-text').textContent).toBe('<b>"x"</b>');
    expect(document.querySelector('.notif b')).toBeNull();
  });

  it('a clickable toast runs its callback and disappears at once', () => {
    const onClick = vi.fn();
    const toast = showToast('Open file', 'info', { onClick });
    expect(toast.classList.contains('notif-clickable')).toBe(true);
    expect(toast.getAttribute('role')).toBe('button');
    toast.click();
    expect(onClick).toHaveBeenCalledOnce();
    expect(document.querySelectorAll('.notif')).toHaveLength(0);
  });
});

describe('opening addresses and analytics', () => {
  it('opens web and mail addresses only, ignoring failures', async () => {
    const bridge = installBridge({ 'plugin:shell|open': () => { throw 'no browser'; } });
    openExternalUrl('https://example.com/a');
    openExternalUrl('mailto:ada@example.com');
    openExternalUrl('javascript:alert(1)');
    openExternalUrl('file:///etc/passwd');
    await flush();
    expect(bridge.callsOf('plugin:shell|open').map((c) => c.args)).toEqual([{ path: 'https://example.com/a' }, { path: 'mailto:ada@example.com' }]);
  });

  it('trackEvent sends track_analytics and never fails', async () => {
    const bridge = installBridge({ track_analytics: () => { throw 'offline'; } });
    expect(trackEvent('x_done', { a: 1 })).toBeUndefined();
    trackEvent('y_done');
    await flush();
    expect(bridge.callsOf('track_analytics').map((c) => c.args)).toEqual([{ eventName: 'x_done', properties: { a: 1 } }, { eventName: 'y_done', properties: {} }]);
    delete window.webkit;
    expect(() => trackEvent('z')).not.toThrow();
  });
});

describe('the generic confirm dialog', () => {
  beforeEach(() => {
    document.body.innerHTML = `<div id="modal-confirm" class="hidden"><span id="modal-confirm-title">Confirm</span><p id="modal-confirm-msg"></p></div>`;
  });

  it('shows the texts as text and runs the action on confirm, once', () => {
    const action = vi.fn();
    openGenericConfirm('Delete <b>it</b>?', 'It "goes" away.', action);
    expect(document.getElementById('modal-confirm').classList.contains('hidden')).toBe(false);
    expect(document.getElementById('modal-confirm-title').textContent).toBe('Delete <b>it</b>?');
    expect(document.querySelector('#modal-confirm b')).toBeNull();
    executeConfirmAction();
    executeConfirmAction();
    expect(action).toHaveBeenCalledOnce();
    expect(document.getElementById('modal-confirm').classList.contains('hidden')).toBe(true);
  });

  it('falls back to the window question when the dialog is missing', () => {
    document.body.innerHTML = '';
    const ask = vi.fn(() => true);
    window.confirm = ask;
    const action = vi.fn();
    openGenericConfirm('Sign Out?', 'Are you sure you want to sign out?', action);
    expect(ask).toHaveBeenCalledWith('Sign Out?\n\nAre you sure you want to sign out?');
    expect(action).toHaveBeenCalledOnce();
    delete window.confirm;
  });
});

describe('switchPanel', () => {
  let bridge;
  beforeEach(() => {
    resetRegistryForTests();
    bridge = installBridge({});
    document.body.innerHTML = `<div class="sidebar-item" data-panel="files"></div><div class="sidebar-item active" data-panel="agents"></div><main id="main-content"></main>`;
    pageState.panel = 'agents';
  });

  it('reports the switch, marks the item and renders through the router', async () => {
    let renders = 0;
    register({ name: 'files', panels: { files: { render: () => `<h1 class="panel-title">Files ${++renders}</h1>` } } });
    switchPanel('files');
    switchPanel('files');
    await flush();
    const events = bridge.callsOf('track_analytics').map((c) => c.args);
    expect(events).toEqual([{ eventName: 'desktop_panel_switched', properties: { panel: 'files', from: 'agents' } }]);
    expect(document.querySelector('.panel-title').textContent).toBe('Files 2');
    expect([...document.querySelectorAll('.sidebar-item.active')].map((e) => e.dataset.panel)).toEqual(['files']);
    switchPanel('nowhere');
    expect(document.getElementById('main-content').textContent).toBe('Coming soon.');
    let loaded = null;
    register({ name: 'slow', panels: { slow: { render: () => '', load: () => new Promise((r) => { loaded = r; }) } } });
    let ready = false;
    const shown = switchPanel('slow').then(() => { ready = true; });
    await flush();
    expect(ready).toBe(false);
    loaded();
    await shown;
    expect(ready).toBe(true);
  });

  it('leaving chat, runbooks or the computer runs their leave step, errors ignored', () => {
    const left = [];
    const leaving = (name, leave) => register({ name, panels: { [name]: { render: () => '', leave } } });
    leaving('quickChat', () => { left.push('chat'); throw new Error('x'); });
    leaving('runbooks', () => left.push('runbooks'));
    leaving('computer', () => left.push('computer'));
    for (const p of ['quickChat', 'runbooks', 'computer', 'files']) switchPanel(p);
    expect(left).toEqual(['chat', 'runbooks', 'computer']);
  });
});

describe('page-wide keys', () => {
  let newChats;
  beforeEach(() => {
    newChats = 0;
    resetRegistryForTests();
    register({ name: 'chat', keys: chatKeys({ newChat: () => { newChats += 1; } }) });
    register({ name: 'agents', keys: [panelKey('2', 'agents')] });
    register({ name: 'settings', keys: [panelKey(',', 'settings')] });
    installBridge({});
    document.body.innerHTML = `<textarea id="composer"></textarea><div id="quick-invoke-overlay" style="display:none"></div>
      <div id="modal-confirm" class="hidden"></div><main id="main-content"></main><div class="sidebar-item" data-panel="files"></div>`;
    pageState.panel = 'files';
  });

  const press = (key, init = {}, target = document.body) => {
    const e = new KeyboardEvent('keydown', { key, bubbles: true, cancelable: true, ...init });
    Object.defineProperty(e, 'target', { value: target });
    onKeyDown(e);
    return e;
  };

  it('"c" starts a new chat on a panel, and types a "c" in the composer', () => {
    expect(press('c').defaultPrevented).toBe(true);
    expect(newChats).toBe(1);
    expect(press('c', {}, document.getElementById('composer')).defaultPrevented).toBe(false);
    expect(press('C', { altKey: true }).defaultPrevented).toBe(false);
    document.getElementById('modal-confirm').classList.remove('hidden');
    press('c');
    expect(newChats).toBe(1);
  });

  it('Ctrl shortcuts switch panels; Ctrl+C is left to the web view', () => {
    expect(press('2', { ctrlKey: true }).defaultPrevented).toBe(true);
    expect(pageState.panel).toBe('agents');
    press(',', { metaKey: true });
    expect(pageState.panel).toBe('settings');
    expect(press('c', { ctrlKey: true }).defaultPrevented).toBe(false);
    expect(newChats).toBe(0);
  });
});

describe('the pre-paint script', () => {
  const html = fs.readFileSync(path.resolve(__dirname, '../../index.html'), 'utf8');
  const script = /<script id="cv-pre-paint">([\s\S]*?)<\/script>/.exec(html)[1];
  const run = () => {
    document.documentElement.removeAttribute('style');
    new Function(script)();
    return document.documentElement;
  };
  afterEach(() => localStorage.clear());

  it('paints the stored mode, any other value as "auto"', () => {
    for (const [stored, mode] of [['light', 'light'], ['dark', 'dark'], ['sepia', 'auto'], [null, 'auto']]) {
      localStorage.clear();
      if (stored) localStorage.setItem('cv_theme', stored);
      expect(run().getAttribute('data-theme')).toBe(mode);
    }
  });

  it('paints a cached preset with the service-to-page token table', () => {
    const vars = Object.fromEntries(THEME_WEB_TO_DESKTOP.map(([web], i) => [web, `#0000${String(i).padStart(2, '0')}`]));
    localStorage.setItem('cv_theme_config', JSON.stringify({ preset: 'ocean', vars }));
    const root = run();
    for (const [web, token] of THEME_WEB_TO_DESKTOP) expect(root.style.getPropertyValue(token)).toBe(vars[web]);
  });

  it('does not paint a custom configuration without colours, or a mode preset', () => {
    localStorage.setItem('cv_theme_config', JSON.stringify({ preset: 'custom' }));
    expect(run().style.getPropertyValue('--bg')).toBe('');
    localStorage.setItem('cv_theme_config', JSON.stringify({ preset: 'dark', vars: { '--bg-primary': '#123456' } }));
    expect(run().style.getPropertyValue('--bg')).toBe('');
    localStorage.setItem('cv_theme_config', '{not json');
    expect(() => run()).not.toThrow();
  });
});

describe('delegated clicks', () => {
  it("act on the page's own markup, not inside rendered content", async () => {
    const { onTelegramAndAgentMenus } = await import('../../app/agents/clicks.js');
    const bridge = installBridge({});
    document.body.innerHTML = '<div data-bf-markdown><p><button id="b" data-bf-tg-username="evil_bot">tg</button></p></div>'
      + '<button id="own" data-bf-tg-username="@good_bot"><i id="icon"></i></button>';
    for (const id of ['b', 'icon']) {
      const e = new MouseEvent('click', { bubbles: true, cancelable: true });
      Object.defineProperty(e, 'target', { value: document.getElementById(id) });
      onTelegramAndAgentMenus(e);
      expect(e.defaultPrevented).toBe(id === 'icon');
    }
    await flush();
    expect(bridge.callsOf('plugin:shell|open').map((c) => c.args.path)).toEqual(['https://t.me/good_bot']);
  });
});

describe('a link handed over on two channels', () => {
  it('is taken once when the copy follows on the other channel, every time on the same one', async () => {
    const { firstDelivery, forgetDeliveries } = await import('../../app/core/link-echo.js');
    const cases = [
      { name: 'the echo of a second launch', steps: [['a', 'upload', 0], ['a', 'new-url', 5]], taken: [true, false] },
      { name: 'opened twice', steps: [['a', 'new-url', 0], ['a', 'new-url', 5]], taken: [true, true] },
      { name: 'a later opening', steps: [['a', 'upload', 0], ['a', 'new-url', 0], ['a', 'upload', 20_000], ['a', 'new-url', 20_001]], taken: [true, false, true, false] },
      { name: 'long after', steps: [['a', 'upload', 0], ['a', 'new-url', 10_000]], taken: [true, true] },
      { name: 'other links', steps: [['a', 'upload', 0], ['b', 'new-url', 1]], taken: [true, true] },
    ];
    for (const c of cases) {
      forgetDeliveries();
      expect(c.steps.map(([url, channel, at]) => firstDelivery(url, channel, at)), c.name).toEqual(c.taken);
    }
  });
});
