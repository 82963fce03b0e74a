// Connected apps: the toolkits of the integration service, the sidebar's
// list of connected ones, the "Connect Apps" grid and one app's detail.
import { invoke } from '../bridge.js';
import { escapeHtml as esc } from '../core/text.js';
import { showToast } from '../core/toast.js';
import { openGenericConfirm } from '../core/modal.js';
import { openExternalUrl } from '../core/external.js';
import { trackEvent } from '../core/analytics.js';
import { pageState } from '../core/state.js';
import { createStore } from '../core/store.js';
import { callHandler } from '../core/registry.js';
import { switchPanel } from '../shell/panels.js';
import { accountLabel, activeAccounts, appName, connectedToolkit, filterToolkits, isWebAddress } from './rules.js';

export const appsStore = createStore({
  composioToolkits: [],
  connectedApps: [],
  composioLoading: false,
  composioSearch: '',
  selectedConnectedAppSlug: null,
});

const errorText = (e) => (typeof e === 'string' ? e : e?.message || String(e ?? ''));
const logo = (t, size = 20) => (t.logo
  ? `<img class="app-logo" src="${esc(t.logo)}" alt="" width="${size}" height="${size}" loading="lazy">`
  : '<i class="bi bi-plug app-logo-icon"></i>');

let loading = null;

export function loadComposioToolkits() {
  if (!pageState.token) return Promise.resolve([]);
  if (loading) return loading;
  appsStore.set({ composioLoading: true });
  rerender();
  loading = invoke('list_composio_toolkits', {})
    .then((list) => {
      const toolkits = Array.isArray(list) ? list : [];
      appsStore.set({ composioToolkits: toolkits, connectedApps: toolkits.filter((t) => t.is_connected) });
    })
    .catch((e) => {
      console.log('[BF] Composio toolkits not available:', e);
      appsStore.set({ composioToolkits: [], connectedApps: [] });
    })
    .finally(() => {
      loading = null;
      appsStore.set({ composioLoading: false });
      rerender();
    });
  return loading.then(() => appsStore.get().connectedApps);
}

// The connected apps, loading them first when none are known yet.
export async function connectedList() {
  if (!appsStore.get().composioToolkits.length) await loadComposioToolkits();
  return appsStore.get().connectedApps;
}

function rerender() {
  renderSidebarApps();
  if (pageState.panel === 'connectApps') renderToolkitContainer();
  if (pageState.panel === 'connectAppDetail') {
    const host = document.getElementById('connect-app-detail');
    if (host) host.innerHTML = detailBody();
  }
}

export function renderSidebarApps() {
  const host = document.getElementById('sidebar-connected-apps');
  if (!host) return;
  host.innerHTML = appsStore.get().connectedApps.map((t) => {
    const first = (t.connected_accounts || [])[0];
    return `<div class="sidebar-item sidebar-app" role="button" tabindex="0" data-app-open="${esc(t.slug)}">
      <span class="sidebar-item-icon">${logo(t, 16)}</span><span class="sidebar-item-label">${esc(t.name || t.slug)}</span>
      ${first ? `<button type="button" class="sidebar-item-add" title="Disconnect ${esc(t.name || t.slug)}" data-app-disconnect="${esc(first.id)}"><i class="bi bi-trash"></i></button>` : ''}
    </div>`;
  }).join('');
}

function containerMarkup() {
  const s = appsStore.get();
  if (s.composioLoading) return '<p class="text-muted">Loading…</p>';
  const shown = filterToolkits(s.composioToolkits, s.composioSearch);
  if (!shown.length) {
    return `<div class="app-empty"><i class="bi bi-plug"></i><p>${s.composioToolkits.length ? 'No apps match your search' : 'App connections not available'}</p></div>`;
  }
  return `<div class="toolkit-grid">${shown.map((t) => `<div class="toolkit-card${t.is_connected ? ' connected' : ''}" role="link" tabindex="0" data-app-open="${esc(t.slug)}">
    ${logo(t, 28)}<span class="toolkit-name">${esc(t.name || t.slug)}</span>
    ${t.is_connected ? '<span class="toolkit-badge">Connected</span>' : `<button type="button" class="btn-secondary btn-small" data-app-connect="${esc(t.slug)}">Connect</button>`}
  </div>`).join('')}</div>`;
}

export function renderToolkitContainer() {
  const host = document.getElementById('composio-toolkit-container');
  if (host) host.innerHTML = containerMarkup();
}

export function renderConnectApps() {
  return `<div class="apps-head"><h1 class="panel-title">Connect Apps</h1>
      <button type="button" class="apps-icon-btn" title="Refresh" onclick="loadComposioToolkits()"><i class="bi bi-arrow-clockwise"></i></button></div>
    <p class="panel-subtitle">Connect third-party apps so your agents can take actions on your behalf.</p>
    <input id="composio-search-input" class="apps-search" type="text" placeholder="Search apps…" value="${esc(appsStore.get().composioSearch)}" oninput="filterComposioApps(this.value)">
    <div id="composio-toolkit-container">${containerMarkup()}</div>`;
}

export function filterComposioApps(text) {
  appsStore.set({ composioSearch: String(text ?? '') });
  renderToolkitContainer();
}

function detailBody() {
  const s = appsStore.get();
  if (!s.selectedConnectedAppSlug) return '<p class="text-muted">No app selected.</p>';
  const t = s.composioToolkits.find((x) => x.slug === s.selectedConnectedAppSlug);
  if (!t) return '<p class="text-muted">App not found.</p>';
  const accounts = activeAccounts(t);
  const name = appName(t);
  return `<div class="app-detail-head">
      <button type="button" class="apps-icon-btn" title="Back" onclick="switchPanel('connectApps')"><i class="bi bi-arrow-left"></i></button>
      ${logo(t, 40)}<h1 class="panel-title">${esc(name)}</h1>
      <button type="button" class="btn-primary" data-app-connect="${esc(t.slug)}">${accounts.length ? 'Connect another' : 'Connect'}</button></div>
    ${accounts.length ? `<div class="app-accounts-label">Connected Accounts (${accounts.length})</div>
      ${accounts.map((a, i) => {
        const status = a.status || 'ACTIVE';
        return `<div class="app-account"><i class="bi bi-plug"></i><span class="app-account-label">${esc(accountLabel(a, t, i))}</span>
          <span class="app-status${String(status).toUpperCase() === 'ACTIVE' ? ' done' : ''}">${esc(status)}</span>
          <button type="button" class="apps-icon-btn" title="Rename" data-app-rename="${esc(a.id)}"><i class="bi bi-pencil"></i></button>
          <button type="button" class="btn-secondary btn-small" data-app-disconnect="${esc(a.id)}">Disconnect</button></div>`;
      }).join('')}`
    : `<p class="text-muted">Not connected</p><button type="button" class="btn-primary" data-app-connect="${esc(t.slug)}">Connect ${esc(name)}</button>`}`;
}

export const renderConnectAppDetail = () => `<div id="connect-app-detail">${detailBody()}</div>`;

export function openConnectedAppDetail(slug) {
  appsStore.set({ selectedConnectedAppSlug: slug });
  return switchPanel('connectAppDetail');
}

export async function connectApp(slug) {
  if (!pageState.token) {
    showToast('Please sign in first', 'warn');
    return;
  }
  showToast('Opening browser to connect…', 'info');
  try {
    const url = await invoke('connect_composio_app', { toolkitSlug: slug });
    trackEvent('desktop_app_connect_started', { toolkit: slug });
    // The service's address is opened only when it is a web address.
    if (!isWebAddress(url)) throw new Error('the service did not answer with a web address');
    openExternalUrl(String(url).trim());
  } catch (e) {
    showToast(`Failed to connect: ${errorText(e)}`, 'error');
  }
}

export function handleComposioConnected(url) {
  const toolkit = connectedToolkit(url);
  if (toolkit !== null) showToast(toolkit ? `${toolkit} connected successfully!` : 'App connected successfully!', 'success');
  return loadComposioToolkits().then(() => {
    callHandler('rbkAppsChanged');
    callHandler('pjtAppsChanged');
  });
}

export function disconnectApp(accountId, name) {
  openGenericConfirm(`Disconnect ${name || 'App'}`,
    `Are you sure you want to disconnect ${name || 'this app'}? Your agents will lose access to it.`,
    async () => {
      try {
        await invoke('disconnect_composio_app', { connectedAccountId: accountId });
        showToast(`${name || 'App'} disconnected`, 'success');
        await loadComposioToolkits();
        if (pageState.panel === 'connectAppDetail') switchPanel('connectApps');
      } catch (e) {
        showToast(`Failed to disconnect: ${errorText(e)}`, 'error');
      }
    });
}

export async function renameAppConnection(accountId, label, name) {
  const answer = window.prompt(`Rename ${name || 'connection'}`, label ?? '');
  if (answer === null) return;
  try {
    await invoke('rename_composio_app', { connectedAccountId: accountId, displayName: answer.trim() });
    showToast('Connection name saved', 'success');
    await loadComposioToolkits();
  } catch (e) {
    showToast(`Failed to rename: ${errorText(e)}`, 'error');
  }
}

// The connected account with this id, its app's name and the label the
// detail view shows for it (what a click on its buttons needs).
function accountById(accountId) {
  for (const t of appsStore.get().composioToolkits) {
    const accounts = activeAccounts(t);
    const i = accounts.findIndex((a) => a.id === accountId);
    if (i >= 0) return { name: appName(t), label: accountLabel(accounts[i], t, i) };
    if ((t.connected_accounts || []).some((a) => a.id === accountId)) return { name: appName(t), label: '' };
  }
  return { name: '', label: '' };
}

// Delegated clicks on app entries, cards and buttons: each carries the id
// of what it acts on, and the rest is looked up.
export function onAppsClick(e) {
  const t = e.target;
  if (!t?.closest) return false;
  let el;
  if ((el = t.closest('[data-app-disconnect]'))) {
    e.stopPropagation();
    const id = el.getAttribute('data-app-disconnect');
    disconnectApp(id, accountById(id).name);
    return true;
  }
  if ((el = t.closest('[data-app-rename]'))) {
    const id = el.getAttribute('data-app-rename');
    const { label, name } = accountById(id);
    renameAppConnection(id, label, name);
    return true;
  }
  if ((el = t.closest('[data-app-connect]'))) {
    e.stopPropagation();
    connectApp(el.getAttribute('data-app-connect'));
    return true;
  }
  if ((el = t.closest('[data-app-open]'))) {
    openConnectedAppDetail(el.getAttribute('data-app-open'));
    return true;
  }
  return false;
}
