// The Settings page's rules and cards against a scripted bridge.
import { beforeAll, beforeEach, describe, expect, it } from 'vitest';
import {
  dashboardUrl, groupSettingsProblem, isSixDigitCode, phoneSettingsOf, textingNumberOf, triggerPhraseOf, updateRowState,
  verifiedEmailsOf, verifiedNumberOf,
} from '../../app/settings/rules.js';
import { readStartupPanel, setStartupPanel } from '../../app/themes/startup.js';
import { installBridge, flush } from './bridge-double.js';

describe('rules', () => {
  it('a code is exactly six digits', () => {
    const cases = [['123456', true], [' 123456 ', true], ['12345', false], ['123 456', false], ['1234567', false], ['12345a', false], ['', false], [null, false]];
    for (const [code, ok] of cases) expect(isSixDigitCode(code), String(code)).toBe(ok);
  });

  it('phone settings take their defaults; the phrase falls back to the service default, then ours', () => {
    expect(phoneSettingsOf(null)).toEqual({ groupsEnabled: false, groupsVerifiedOnly: false, groupTriggerPhrase: '', imessageCardsEnabled: true, groupToolsDefault: false });
    expect(phoneSettingsOf({ settings: { imessageCardsEnabled: false, groupsVerifiedOnly: true } })).toMatchObject({ imessageCardsEnabled: false, groupsVerifiedOnly: true });
    const cases = [
      [{ settings: { groupTriggerPhrase: 'Yo' }, defaultGroupTrigger: 'Hey' }, 'Yo'],
      [{ settings: { groupTriggerPhrase: '' }, defaultGroupTrigger: 'Hey' }, 'Hey'],
      [{}, 'CorvaneBot'],
      [null, 'CorvaneBot'],
    ];
    for (const [data, phrase] of cases) expect(triggerPhraseOf(data)).toBe(phrase);
  });

  it('picks the texting number, the verified number and the verified addresses', () => {
    const data = { numbers: [{ phone_e164: '+1', verified: false }, { phone_e164: '+2', verified: true }, 'junk'], textingNumbers: [{ display: '+1 555' }] };
    expect(verifiedNumberOf(data)).toBe('+2');
    expect(textingNumberOf(data)).toBe('+1 555');
    expect(textingNumberOf({ textingNumbers: [{}] })).toBe(null);
    expect(verifiedEmailsOf({ emails: [{ email: 'a', verified: true }, { email: 'b', verified: 'yes' }, null] })).toEqual([{ email: 'a', verified: true }]);
  });

  it('group chats on need a phrase; off may be saved without one', () => {
    expect(groupSettingsProblem(true, '  ')).toBe('Enter a trigger phrase to enable group chats.');
    expect(groupSettingsProblem(false, '')).toBe(null);
    expect(groupSettingsProblem(true, 'Bot')).toBe(null);
  });

  it('the update row for each answer', () => {
    expect(updateRowState({ available: true, new_version: '0.4.0' })).toEqual({ badge: 'New version v0.4.0 available', tone: 'accent', button: true, available: true });
    expect(updateRowState({ available: false, new_version: null })).toEqual({ badge: 'Up to date', tone: 'success', button: false, available: false });
    expect(updateRowState(null, true)).toMatchObject({ badge: "Couldn't check for updates", tone: 'muted', button: false });
  });

  it('the dashboard is the web origin of the base URL', () => {
    expect(dashboardUrl('https://app.brindlefox.com')).toEqual({ href: 'https://app.brindlefox.com/', host: 'app.brindlefox.com' });
    expect(dashboardUrl('http://127.0.0.1:4000/api')).toEqual({ href: 'http://127.0.0.1:4000/', host: '127.0.0.1' });
    for (const bad of ['', null, 'javascript:alert(1)', 'file:///etc/passwd']) expect(dashboardUrl(bad)).toBe(null);
  });

  it('the start-up panel: six values, anything else reads as chats and is not stored', () => {
    localStorage.clear();
    expect(readStartupPanel()).toBe('quickChat');
    setStartupPanel('tasks');
    expect(readStartupPanel()).toBe('tasks');
    setStartupPanel('settings');
    expect(localStorage.getItem('cv_startup_panel')).toBe('tasks');
    localStorage.setItem('cv_startup_panel', 'nope');
    expect(readStartupPanel()).toBe('quickChat');
  });
});

describe('the Keyboard Shortcuts panel', () => {
  it('writes the keys as each platform reads them and leaves out what the platform does not offer', async () => {
    const { shortcutRows } = await import('../../app/settings/shortcuts.js');
    const keysOf = (platform) => Object.fromEntries(shortcutRows(platform));
    const cases = [
      { platform: 'linux', keys: { 'Quick invoke agent': 'Ctrl+Shift+C  (global — works anywhere on screen)', 'My files': 'Ctrl+1', 'Focus agents': 'Ctrl+2', 'Upload file': 'Ctrl+O', Settings: 'Ctrl+,', 'New task (Tasks screen)': 'N' }, absent: ['Open Quick Chat', 'Sign out'] },
      { platform: 'windows', keys: { 'My files': 'Ctrl+1' }, absent: ['Open Quick Chat', 'Sign out'] },
      { platform: 'macos', keys: { 'Open Quick Chat': 'Double-tap Ctrl  (global — works anywhere on screen)', 'Quick invoke agent': '⌘⇧C  (global — works anywhere on screen)', 'Sign out': '⌘⇧Q', 'My files': '⌘1' }, absent: [] },
    ];
    for (const c of cases) {
      const rows = keysOf(c.platform);
      expect(rows, c.platform).toMatchObject(c.keys);
      expect(c.absent.filter((a) => a in rows), c.platform).toEqual([]);
      if (c.platform !== 'macos') expect(Object.values(rows).join(' '), c.platform).not.toMatch(/[⌘⇧]|Double-tap/);
    }
  });
});

describe('the e-mail card', () => {
  beforeEach(() => {
    document.body.innerHTML = '<section id="notif-email-section" class="hidden"><div id="notif-email-card-body"></div></section><div id="modal-confirm" class="hidden"><span id="modal-confirm-title"></span><p id="modal-confirm-msg"></p></div>';
  });

  it('a service without the feature hides the section; the list shows verified addresses only, as text', async () => {
    const { emailHandlers } = await import('../../app/settings/email-card.js');
    installBridge({ theme_request: () => ({ status: 404, json: {} }) });
    await emailHandlers.initNotificationEmailsCard();
    expect(document.getElementById('notif-email-section').classList.contains('hidden')).toBe(true);
    installBridge({ theme_request: () => ({ status: 200, json: { emails: [{ id: 1, email: '<b>x</b>@e.com', label: 'Me', verified: true }, { id: 2, email: 'n@e.com', verified: false }] } }) });
    await emailHandlers.initNotificationEmailsCard();
    const body = document.getElementById('notif-email-card-body');
    expect(document.getElementById('notif-email-section').classList.contains('hidden')).toBe(false);
    expect(body.querySelectorAll('.cv-verified-row')).toHaveLength(1);
    expect(body.querySelector('b')).toBe(null);
    expect(body.textContent).toContain('<b>x</b>@e.com');
  });

  it('removes by the id the service gave, after asking', async () => {
    const { emailHandlers } = await import('../../app/settings/email-card.js');
    const { executeConfirmAction } = await import('../../app/core/modal.js');
    const bridge = installBridge({ theme_request: ({ args }) => ({ status: 200, json: args.method === 'GET' ? { emails: [{ id: 41, email: 'a@e.com', verified: true }] } : { ok: true } }) });
    await emailHandlers.initNotificationEmailsCard();
    emailHandlers.notifEmailRemove('41', 'a@e.com');
    expect(document.getElementById('modal-confirm-msg').textContent).toBe('Corvane will no longer be able to send notifications to a@e.com. You can add it again later.');
    executeConfirmAction();
    for (let i = 0; i < 5; i++) await flush();
    const removal = bridge.callsOf('theme_request').find((c) => c.args.args.path === '/app/notification-emails/remove');
    expect(removal.args.args.body).toEqual({ id: 41 });
  });
});

describe('the markup Settings generates', () => {
  // Loading every feature takes a while on a busy machine.
  beforeAll(async () => {
    await import('../../app/shell/feature.js');
    await import('../../app/features.js');
  }, 60_000);

  it('calls only handlers that some feature owns', async () => {
    const { handlerOwner } = await import('../../app/core/registry.js');
    const { pageState } = await import('../../app/core/state.js');
    const { settingsPanelMarkup } = await import('../../app/settings/page.js');
    const { shortcutsPanelMarkup } = await import('../../app/settings/shortcuts.js');
    const { phoneCardMarkup } = await import('../../app/settings/phone-card.js');
    const { emailCardMarkup } = await import('../../app/settings/email-card.js');
    const markup = [];
    for (const platform of ['linux', 'macos', 'windows']) {
      pageState.appInfo = { platform, version: '1', arch: 'x86_64', base_url: 'https://app.example' };
      markup.push(settingsPanelMarkup(), shortcutsPanelMarkup());
    }
    markup.push(phoneCardMarkup({ numbers: [{ id: 1, phone_e164: '+1', verified: true }] }), phoneCardMarkup({}));
    markup.push(emailCardMarkup([{ id: 1, email: 'a@b.c', verified: true }]));
    const names = new Set();
    for (const [, code] of markup.join('').matchAll(/\son[a-z]+="([^"]*)"/g)) {
      for (const [, name] of code.matchAll(/(?<![\w$.])([A-Za-z_$][\w$]*)\s*\(/g)) names.add(name);
    }
    expect(names.size).toBeGreaterThan(20);
    expect([...names].filter((n) => !handlerOwner(n))).toEqual([]);
    pageState.appInfo = null;
  });
});
