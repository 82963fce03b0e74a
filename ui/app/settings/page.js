// The Settings panel: program and account, start-up screen, theme,
// notifications, file-manager integration, MCP servers, phone, notification
// e-mails, advanced settings, sign-out. Rebuilt from scratch each time it is
// shown; each card then loads anew.
import { pageState } from '../core/state.js';
import { escapeHtml } from '../core/text.js';
import * as themes from '../themes/index.js';
import * as alerts from '../alerts/index.js';
import * as agents from '../agents/index.js';
import { dashboardUrl } from './rules.js';
import { integrationSectionMarkup, checkFinderStatus } from './integration.js';
import { loadPhoneCard } from './phone-card.js';
import { initNotificationEmailsCard } from './email-card.js';
import { checkUpdateStatus } from './update-row.js';

const row = (label, value) => `<div class="settings-row"><span class="settings-label">${escapeHtml(label)}</span>${value}</div>`;
// A heading, a subtitle (markup) and a body; {id, headingId, hidden} as needed.
const section = (title, subtitle, body, { id, headingId, hidden = false } = {}) => `<section${id ? ` id="${id}"` : ''} class="settings-section${hidden ? ' hidden' : ''}">
    <h2 class="settings-section-title"${headingId ? ` id="${headingId}"` : ''}>${escapeHtml(title)}</h2>
    <p class="panel-subtitle">${subtitle}</p>
    ${body}
  </section>`;

function inboxCount() {
  const items = agents.agentStore?.get?.()?.inboxItems;
  return Array.isArray(items) ? items.length : 0;
}

function aboutCard() {
  const info = pageState.appInfo || {};
  // The session keeps the account's e-mail as the user.
  const email = typeof pageState.user === 'string' ? pageState.user : pageState.user?.email;
  const dash = dashboardUrl(info.base_url);
  const platform = [info.platform, info.arch].filter(Boolean).join(' ');
  return `<div class="settings-card">
    ${row('Connected as', `<span>${escapeHtml(email || '—')}</span>`)}
    ${row('App version', `<span class="settings-value-group"><span>${info.version ? `v${escapeHtml(info.version)}` : '—'}</span>
      <span id="bf-update-badge" class="bf-update-badge text-muted"></span>
      <button id="bf-update-now" class="btn-primary btn-small hidden" type="button" onclick="installDesktopUpdate()">Update now</button></span>`)}
    ${row('Platform', `<span>${escapeHtml(platform || '—')}</span>`)}
    ${row('Agent backend', `<span class="mono">${escapeHtml(info.base_url || '—')}</span>`)}
    ${row('Inbox items', `<span>${escapeHtml(String(inboxCount()))} total</span>`)}
    ${row('Dashboard', dash ? `<a class="settings-link" href="${escapeHtml(dash.href)}">${escapeHtml(dash.host)} →</a>` : '<span>—</span>')}
  </div>`;
}

function checkbox(key, checked, onchange) {
  return `<input type="checkbox" data-pref="${key}"${checked ? ' checked' : ''} onchange="${onchange}">`;
}

// The notification preference record belongs to the alerts; its defaults
// apply until it offers the record.
function notificationPrefs() {
  const defaults = { desktopEnabled: false, inAppToasts: true, inboxNew: true, inboxCompleted: true, uploadResults: true, gleanwire: true };
  try {
    return { ...defaults, ...(typeof alerts.readNotificationPrefs === 'function' ? alerts.readNotificationPrefs() : {}) };
  } catch {
    return defaults;
  }
}

const PREF_ROWS = [
  ['In-app toasts', 'inAppToasts', 'Enabled'],
  ['Notify on new inbox items', 'inboxNew', 'Enabled'],
  ['Notify on completed inbox items', 'inboxCompleted', 'Enabled'],
  ['Notify on upload results', 'uploadResults', 'Enabled'],
  ['Notify on Gleanwire', 'gleanwire', 'When something finishes in the background'],
];

function notificationsCard() {
  const prefs = notificationPrefs();
  const toggle = (text, control) => `<label class="settings-toggle">${control}<span class="text-muted">${text}</span></label>`;
  const rows = PREF_ROWS.map(([label, key, text]) => {
    const checked = key === 'gleanwire' ? prefs[key] !== false : Boolean(prefs[key]);
    return row(label, toggle(escapeHtml(text), checkbox(key, checked, `updateNotificationPreference('${key}', this.checked)`)));
  }).join('');
  return `<div class="settings-card">
    ${row('Desktop notifications', toggle('<span id="notif-permission-status">Unknown</span>', checkbox('desktopEnabled', prefs.desktopEnabled, 'toggleDesktopNotifications(this.checked)')))}
    ${rows}
  </div>`;
}

export function settingsPanelMarkup() {
  const platform = pageState.appInfo?.platform;
  return `<div class="settings-page">
    <h1 class="panel-title">Settings</h1>
    <p class="panel-subtitle">Your Corvane Desktop configuration.</p>
    ${aboutCard()}
    ${section('General', 'Choose which screen Corvane opens to on launch.', `<div class="settings-card">${row('Startup screen', themes.startupSelectMarkup())}</div>`)}
    ${themes.themeSectionMarkup()}
    ${section('Notifications', 'Choose when Corvane sends in-app and desktop notifications.', notificationsCard(), { headingId: 'notif-settings-heading' })}
    ${integrationSectionMarkup(platform)}
    ${section('MCP Servers', 'Connect external MCP servers so their tools are available in chat.',
    `<div class="settings-card">${row('External MCP servers', `<button class="btn-secondary" type="button" onclick="switchPanel('mcpServers')">Manage →</button>`)}</div>`)}
    ${section('Text Corvane (Phone)', 'Chat with Corvane by text message (SMS / iMessage). Add a number, verify it with a texted code, then message Corvane from your phone.',
    '<div id="phone-card-body" class="settings-card">Loading…</div>', { id: 'phone-section', hidden: true })}
    ${section('Notification E-mails', 'When a task says "email me" or "send this to someone", Corvane can only send to your own account email or an address you\'ve verified here. Add an address and we\'ll email it a code to confirm it\'s reachable.',
    '<div id="notif-email-card-body" class="settings-card">Loading…</div>', { id: 'notif-email-section', hidden: true })}
    ${themes.advancedSectionMarkup()}
    <button class="btn-signout" type="button" onclick="confirmSignOut()"><i class="bi bi-box-arrow-right"></i> Sign Out</button>
  </div>`;
}

const quietly = (step) => {
  try {
    const out = step();
    if (out && typeof out.catch === 'function') out.catch((e) => console.error('[BF] settings card failed:', e));
  } catch (e) {
    console.error('[BF] settings card failed:', e);
  }
};

// After the markup is in place, in this order.
export function loadSettingsPanel() {
  quietly(checkFinderStatus);
  quietly(themes.wireThemeSection);
  if (typeof alerts.probeNotificationPermission === 'function') quietly(alerts.probeNotificationPermission);
  quietly(themes.loadAdvancedSettings);
  quietly(loadPhoneCard);
  quietly(initNotificationEmailsCard);
  quietly(checkUpdateStatus);
}
