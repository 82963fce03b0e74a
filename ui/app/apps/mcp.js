// MCP servers: the panel (add by pasted configuration or by hand with header
// rows, the list with its actions) and the three dialogs (connections,
// configuration, tools). Header values are never logged.
import { escapeHtml as esc } from '../core/text.js';
import { showToast } from '../core/toast.js';
import { openGenericConfirm, closeModal } from '../core/modal.js';
import { openExternalUrl } from '../core/external.js';
import { mcpServersRequest } from '../core/proxy.js';
import { createStore } from '../core/store.js';
import { switchPanel } from '../shell/panels.js';
import {
  configBody, configForEditor, headersFromRows, headersToJson, plural, rowsFromJson, serverDetails, serverStatus, typeLabel,
} from './rules.js';

export const mcpStore = createStore({
  mcpServers: [],
  mcpPreviewServers: [],
  mcpHeaderRows: [{ name: '', value: '' }],
  mcpHeaderMode: 'fields',
});

// The service's own web page for OAuth connections (its web host, not the API).
export const MCP_WEB_PAGE = 'https://app.brindlefox.com/app/mcp-servers';

const errorText = (e, fallback) => (typeof e === 'string' ? e : e?.message) || fallback;
const el = (id) => document.getElementById(id);
const enc = (id) => encodeURIComponent(String(id ?? ''));

const SAMPLE = JSON.stringify({ mcpServers: { 'my-server': { url: 'https://example.com/mcp', headers: { Authorization: 'Bearer YOUR_TOKEN' } } } }, null, 2);

export function renderMcpPanel() {
  return `<button type="button" class="mcp-back" title="Back to Settings" onclick="showSettings()"><i class="bi bi-arrow-left"></i> Settings</button>
    <h1 class="panel-title">MCP Servers</h1>
    <p class="panel-subtitle">Connect external MCP servers so their tools are available in chat. Remote https servers only — local command/stdio servers aren't supported.</p>
    <div class="mcp-card"><h3>Add server</h3>
      <label class="mcp-label" for="mcp-config-input">Paste configuration JSON</label>
      <textarea id="mcp-config-input" class="mcp-mono" rows="7" spellcheck="false" placeholder="${esc(SAMPLE)}"></textarea>
      <div class="mcp-row"><button id="mcp-preview-btn" type="button" class="btn-secondary" onclick="mcpPreview()">Parse &amp; preview</button>
        <button id="mcp-add-config-btn" type="button" class="btn-primary hidden" onclick="mcpAddFromConfig()">Add servers</button></div>
      <div id="mcp-preview" class="mcp-preview hidden"></div>
      <hr class="mcp-divider">
      <label class="mcp-label" for="mcp-manual-name">Name</label>
      <input id="mcp-manual-name" type="text" maxlength="60" placeholder="My MCP server">
      <label class="mcp-label" for="mcp-manual-url">Server URL (https)</label>
      <input id="mcp-manual-url" type="text" placeholder="https://example.com/mcp">
      <div class="mcp-headers-head"><span class="mcp-label">Headers (optional)</span>
        <span class="mcp-tabs"><button id="mcp-headers-mode-fields" type="button" onclick="mcpHeadersSetMode('fields')">Fields</button><button id="mcp-headers-mode-json" type="button" onclick="mcpHeadersSetMode('json')">JSON</button></span></div>
      <div id="mcp-manual-headers-fields"></div>
      <div id="mcp-manual-headers-json" class="hidden"><textarea id="mcp-manual-headers" class="mcp-mono" rows="4" spellcheck="false"></textarea></div>
      <p id="mcp-manual-headers-hint" class="mcp-warn hidden"></p>
      <button id="mcp-add-manual-btn" type="button" class="btn-primary mcp-wide" onclick="mcpAddManual()">Add server</button>
    </div>
    <div class="mcp-card"><h3>Your MCP servers</h3><div id="mcp-list"><p class="text-muted">Loading…</p></div></div>`;
}

export function loadMcpPanel() {
  mcpStore.set({ mcpPreviewServers: [], mcpHeaderRows: [{ name: '', value: '' }], mcpHeaderMode: 'fields' });
  renderHeaderRows();
  renderModeTabs();
  return mcpLoadServers();
}

// ---- header rows ----

export function renderHeaderRows() {
  const host = el('mcp-manual-headers-fields');
  if (!host) return;
  host.innerHTML = `${mcpStore.get().mcpHeaderRows.map((row, i) => `<div class="mcp-header-row">
      <input type="text" placeholder="Header name (e.g. Authorization)" value="${esc(row.name)}" data-mcp-row="${i}" data-mcp-part="name">
      <input type="text" placeholder="Value (e.g. Bearer …)" value="${esc(row.value)}" data-mcp-row="${i}" data-mcp-part="value">
      <button type="button" class="apps-icon-btn" title="Remove header" data-mcp-remove-row="${i}"><i class="bi bi-x-lg"></i></button></div>`).join('')}
    <button type="button" class="btn-secondary btn-small" data-mcp-add-row>Add header</button>`;
}

function renderModeTabs() {
  const mode = mcpStore.get().mcpHeaderMode;
  el('mcp-headers-mode-fields')?.classList.toggle('active', mode === 'fields');
  el('mcp-headers-mode-json')?.classList.toggle('active', mode === 'json');
  el('mcp-manual-headers-fields')?.classList.toggle('hidden', mode !== 'fields');
  el('mcp-manual-headers-json')?.classList.toggle('hidden', mode !== 'json');
}

export function mcpHeaderRowInput(index, part, text) {
  const rows = mcpStore.get().mcpHeaderRows.map((r, i) => (i === Number(index) ? { ...r, [part]: String(text ?? '') } : r));
  mcpStore.set({ mcpHeaderRows: rows });
}

export function mcpHeadersAddRow() {
  mcpStore.set({ mcpHeaderRows: [...mcpStore.get().mcpHeaderRows, { name: '', value: '' }] });
  renderHeaderRows();
}

export function mcpHeadersRemoveRow(index) {
  const rows = mcpStore.get().mcpHeaderRows.filter((_, i) => i !== Number(index));
  mcpStore.set({ mcpHeaderRows: rows.length ? rows : [{ name: '', value: '' }] });
  renderHeaderRows();
}

export function mcpHeadersSetMode(mode) {
  const hint = el('mcp-manual-headers-hint');
  hint?.classList.add('hidden');
  const s = mcpStore.get();
  if (mode === s.mcpHeaderMode) return;
  const area = el('mcp-manual-headers');
  if (mode === 'json') {
    if (area) area.value = headersToJson(s.mcpHeaderRows);
  } else {
    const text = String(area?.value ?? '').trim();
    if (text) {
      const rows = rowsFromJson(text);
      if (rows) mcpStore.set({ mcpHeaderRows: rows.length ? rows : [{ name: '', value: '' }] });
      else {
        mcpStore.set({ mcpHeaderRows: [{ name: '', value: '' }] });
        if (hint) {
          hint.textContent = "Couldn't parse JSON — starting from empty fields.";
          hint.classList.remove('hidden');
        }
      }
    }
    renderHeaderRows();
  }
  mcpStore.set({ mcpHeaderMode: mode === 'json' ? 'json' : 'fields' });
  renderModeTabs();
}

// ---- preview and add ----

export async function mcpPreview() {
  const config = String(el('mcp-config-input')?.value ?? '').trim();
  if (!config) {
    showToast('Paste a configuration first.', 'error');
    return;
  }
  const btn = el('mcp-preview-btn');
  if (btn) btn.disabled = true;
  try {
    const data = await mcpServersRequest('POST', '/app/mcp-servers/sanitize', { config });
    const servers = Array.isArray(data?.servers) ? data.servers : [];
    mcpStore.set({ mcpPreviewServers: servers });
    const dropped = Array.isArray(data?.dropped) ? data.dropped : [];
    const warnings = Array.isArray(data?.warnings) ? data.warnings : [];
    const parts = [];
    if (servers.length) {
      parts.push(`<div class="mcp-ok">${esc(servers.length)} server(s) ready:</div>${servers.map((s) => {
        const names = s.headers && typeof s.headers === 'object' ? Object.keys(s.headers) : [];
        return `<div>${esc(s.name)} — <span class="mcp-mono">${esc(s.url)}</span>${names.length ? ` (headers: ${esc(names.join(', '))})` : ''}</div>`;
      }).join('')}`);
    }
    if (dropped.length) parts.push(`<div class="mcp-bad">Skipped:</div>${dropped.map((d) => `<div>${esc(d.name)} — ${esc(d.reason)}</div>`).join('')}`);
    if (warnings.length) parts.push(warnings.map((w) => `<div class="text-muted">${esc(w)}</div>`).join(''));
    if (data?.usedLlm) parts.push('<div class="text-muted">Auto-corrected with AI.</div>');
    if (!parts.length) parts.push('<div class="mcp-bad">No valid servers found.</div>');
    const box = el('mcp-preview');
    if (box) {
      box.innerHTML = parts.join('');
      box.classList.remove('hidden');
    }
    el('mcp-add-config-btn')?.classList.toggle('hidden', !servers.length);
  } catch (e) {
    showToast(errorText(e, 'Could not parse config.'), 'error');
  } finally {
    if (btn) btn.disabled = false;
  }
}

export async function mcpAddFromConfig() {
  const servers = mcpStore.get().mcpPreviewServers;
  if (!servers.length) return;
  const btn = el('mcp-add-config-btn');
  if (btn) btn.disabled = true;
  try {
    const data = await mcpServersRequest('POST', '/app/mcp-servers', { servers });
    const created = Array.isArray(data?.created) ? data.created.length : Number(data?.created) || 0;
    showToast(`Added ${created} server(s).`, 'success');
    if (data?.note) showToast(String(data.note), 'info');
    if (el('mcp-config-input')) el('mcp-config-input').value = '';
    el('mcp-preview')?.classList.add('hidden');
    el('mcp-add-config-btn')?.classList.add('hidden');
    mcpStore.set({ mcpPreviewServers: [] });
    mcpLoadServers();
  } catch (e) {
    showToast(errorText(e, 'Could not add servers.'), 'error');
  } finally {
    if (btn) btn.disabled = false;
  }
}

export async function mcpAddManual() {
  const name = String(el('mcp-manual-name')?.value ?? '').trim();
  const url = String(el('mcp-manual-url')?.value ?? '').trim();
  if (!name || !url) {
    showToast('Name and URL are required.', 'error');
    return;
  }
  let headers = {};
  if (mcpStore.get().mcpHeaderMode === 'json') {
    const text = String(el('mcp-manual-headers')?.value ?? '').trim();
    if (text) {
      const rows = rowsFromJson(text);
      if (!rows) {
        showToast('Headers must be valid JSON.', 'error');
        return;
      }
      headers = headersFromRows(rows);
    }
  } else {
    headers = headersFromRows(mcpStore.get().mcpHeaderRows);
  }
  const btn = el('mcp-add-manual-btn');
  if (btn) btn.disabled = true;
  try {
    const data = await mcpServersRequest('POST', '/app/mcp-servers', { name, url, headers });
    const created = Array.isArray(data?.created) ? data.created.length : Number(data?.created) || 0;
    if (!created) throw new Error(data?.dropped?.[0]?.reason || 'Could not add server.');
    showToast('Server added.', 'success');
    if (data?.note) showToast(String(data.note), 'info');
    for (const id of ['mcp-manual-name', 'mcp-manual-url', 'mcp-manual-headers']) if (el(id)) el(id).value = '';
    mcpStore.set({ mcpHeaderRows: [{ name: '', value: '' }], mcpHeaderMode: 'fields' });
    renderHeaderRows();
    renderModeTabs();
    mcpLoadServers();
  } catch (e) {
    showToast(errorText(e, 'Could not add server.'), 'error');
  } finally {
    if (btn) btn.disabled = false;
  }
}

// ---- the list ----

const statusMarkup = (s) => {
  const st = serverStatus(s);
  return `<span class="mcp-tone-${st.tone}">${esc(st.text)}</span>`;
};

function rowMarkup(s) {
  const details = serverDetails(s).map((p) => `<span class="mcp-tone-${p.tone || 'plain'}">${esc(p.text)}</span>`).join(' · ');
  const id = esc(s.id);
  return `<div class="mcp-server" data-mcp-server="${id}">
    <div class="mcp-server-line"><b>${esc(s.name)}</b> ${statusMarkup(s)}</div>
    <div class="mcp-mono mcp-url">${esc(s.url)}</div>
    ${details ? `<div class="mcp-details">${details}</div>` : ''}
    <div class="mcp-row">
      ${s.authType === 'oauth' ? `<button type="button" class="btn-secondary btn-small" data-mcp-oauth="${id}">${s.oauthStatus === 'connected' ? 'Reconnect' : 'Connect'}</button>` : ''}
      ${s.toolCount > 0 ? `<button type="button" class="btn-secondary btn-small" data-mcp-tools="${id}">Tools</button>` : ''}
      <button type="button" class="btn-secondary btn-small" title="View / edit configuration" data-mcp-config="${id}">Configure</button>
      <button type="button" class="btn-secondary btn-small" data-mcp-test="${id}">Test</button>
      <button type="button" class="btn-secondary btn-small" data-mcp-toggle="${id}">${s.enabled ? 'Disable' : 'Enable'}</button>
      <button type="button" class="btn-secondary btn-small mcp-danger" data-mcp-delete="${id}">Delete</button>
    </div></div>`;
}

export async function mcpLoadServers() {
  const host = el('mcp-list');
  if (!host) return;
  try {
    const data = await mcpServersRequest('GET', '/app/mcp-servers/list');
    const servers = Array.isArray(data?.servers) ? data.servers : [];
    mcpStore.set({ mcpServers: servers });
    if (!el('mcp-list')) return;
    el('mcp-list').innerHTML = servers.length ? servers.map(rowMarkup).join('') : '<p class="text-muted">No MCP servers yet. Add one above.</p>';
  } catch (e) {
    if (el('mcp-list')) el('mcp-list').innerHTML = `<p class="mcp-bad">Could not load servers: ${esc(errorText(e, ''))}</p>`;
  }
}

const serverById = (id) => mcpStore.get().mcpServers.find((s) => String(s.id) === String(id));

export function mcpOauthConnect() {
  showToast('Opening your browser to connect. Sign in there if prompted, then click Connect.', 'info');
  openExternalUrl(MCP_WEB_PAGE);
}

export async function mcpTest(id, button) {
  const label = button?.textContent;
  if (button) {
    button.disabled = true;
    button.textContent = 'Testing…';
  }
  try {
    const data = await mcpServersRequest('POST', `/app/mcp-servers/${enc(id)}/test`);
    if (data?.ok) showToast(`Connected — ${data.toolCount ?? 0} tool(s) found.`, 'success');
    else showToast(`Connection failed: ${data?.error || 'unknown error'}`, 'error');
  } catch (e) {
    showToast(errorText(e, 'Test failed.'), 'error');
  } finally {
    if (button) {
      button.disabled = false;
      button.textContent = label;
    }
    mcpLoadServers();
  }
}

export async function mcpToggle(id, enabled) {
  try {
    await mcpServersRequest('PATCH', `/app/mcp-servers/${enc(id)}`, { enabled: Boolean(enabled) });
    mcpLoadServers();
  } catch (e) {
    showToast(errorText(e, 'Could not update server.'), 'error');
  }
}

export function mcpDelete(id) {
  const s = serverById(id);
  openGenericConfirm('Delete MCP server?',
    `Remove ${s?.name ? `"${s.name}"` : 'this server'}? Its tools will no longer be available in chat. This cannot be undone.`,
    async () => {
      try {
        await mcpServersRequest('DELETE', `/app/mcp-servers/${enc(id)}`);
        showToast('Server deleted.', 'success');
        mcpLoadServers();
      } catch (e) {
        showToast(errorText(e, 'Could not delete server.'), 'error');
      }
    });
}

// ---- configuration dialog ----

let configId = null;

export async function mcpOpenConfig(id) {
  configId = id;
  const editor = el('mcp-config-editor');
  if (editor) {
    editor.value = 'Loading…';
    editor.disabled = true;
  }
  el('modal-mcp-config')?.classList.remove('hidden');
  try {
    const data = await mcpServersRequest('GET', `/app/mcp-servers/${enc(id)}/config`);
    if (configId !== id || !editor) return;
    editor.value = JSON.stringify(configForEditor(data?.config), null, 2);
    editor.disabled = false;
    editor.focus();
  } catch (e) {
    showToast(`Could not load configuration: ${errorText(e, '')}`, 'error');
    closeModal('modal-mcp-config');
  }
}

export async function mcpSaveConfig() {
  if (configId === null) return;
  let parsed;
  try {
    parsed = JSON.parse(el('mcp-config-editor')?.value ?? '');
  } catch (e) {
    showToast(`Invalid JSON — ${e.message}`, 'error');
    return;
  }
  if (!parsed || typeof parsed !== 'object' || Array.isArray(parsed)) {
    showToast('Configuration must be a JSON object.', 'error');
    return;
  }
  const btn = el('mcp-config-save-btn');
  if (btn) btn.disabled = true;
  try {
    await mcpServersRequest('PATCH', `/app/mcp-servers/${enc(configId)}`, configBody(parsed));
    showToast('Configuration saved.', 'success');
    closeModal('modal-mcp-config');
    configId = null;
    mcpLoadServers();
  } catch (e) {
    showToast(`Could not save configuration: ${errorText(e, '')}`, 'error');
  } finally {
    if (btn) btn.disabled = false;
  }
}

// ---- tools dialog ----

function paramMarkup(name, schema, required) {
  return `<div class="mcp-param"><span class="mcp-mono">${esc(name)}</span>${required ? ' <span class="mcp-bad">required</span>' : ''}
    <span class="text-muted">${esc(typeLabel(schema))}</span>
    ${schema?.description ? `<div class="text-muted">${esc(schema.description)}</div>` : ''}
    ${Array.isArray(schema?.enum) ? `<div class="text-muted">options: ${esc(schema.enum.join(', '))}</div>` : ''}</div>`;
}

function toolMarkup(tool) {
  const props = tool?.inputSchema?.properties && typeof tool.inputSchema.properties === 'object' ? tool.inputSchema.properties : {};
  const required = Array.isArray(tool?.inputSchema?.required) ? tool.inputSchema.required : [];
  const names = Object.keys(props);
  return `<div class="mcp-tool"><div><b class="mcp-mono">${esc(tool.name)}</b> <span class="text-muted">${esc(plural(names.length, 'param'))}</span></div>
    ${tool.description ? `<div>${esc(tool.description)}</div>` : ''}
    ${names.length ? names.map((n) => paramMarkup(n, props[n], required.includes(n))).join('') : '<div class="text-muted">No parameters.</div>'}</div>`;
}

export async function mcpViewTools(id, name) {
  const title = el('mcp-tools-title');
  const sub = el('mcp-tools-sub');
  const body = el('mcp-tools-body');
  if (title) title.textContent = `${name ?? ''} — tools`;
  if (sub) sub.textContent = '';
  if (body) body.innerHTML = '<p class="text-muted">Loading tools…</p>';
  el('modal-mcp-tools')?.classList.remove('hidden');
  try {
    const data = await mcpServersRequest('GET', `/app/mcp-servers/${enc(id)}/tools`);
    const tools = Array.isArray(data?.tools) ? data.tools : [];
    if (!body) return;
    if (!tools.length) {
      body.innerHTML = '<p class="text-muted">No tools cached. Run a connection test first.</p>';
      return;
    }
    if (sub) sub.textContent = plural(tools.length, 'tool') + (data?.toolsCachedAt ? ` · discovered ${new Date(data.toolsCachedAt).toLocaleString()}` : '');
    body.innerHTML = tools.map(toolMarkup).join('');
  } catch (e) {
    if (body) body.innerHTML = `<p class="mcp-bad">Could not load tools: ${esc(errorText(e, ''))}</p>`;
  }
}

// ---- connections dialog ----

export async function openMcpConnections() {
  const list = el('mcp-conn-list');
  if (list) list.innerHTML = '<p class="text-muted">Loading…</p>';
  el('modal-mcp-connections')?.classList.remove('hidden');
  try {
    const data = await mcpServersRequest('GET', '/app/mcp-servers/list');
    const servers = Array.isArray(data?.servers) ? data.servers : [];
    mcpStore.set({ mcpServers: servers });
    if (!list) return;
    list.innerHTML = servers.length ? servers.map((s) => `<div class="mcp-conn-row"><div><b>${esc(s.name)}</b> ${statusMarkup(s)}
        <div class="text-muted">${[typeof s.toolCount === 'number' ? plural(s.toolCount, 'tool') : '', s.enabled === false ? 'disabled' : ''].filter(Boolean).map(esc).join(' · ')}</div></div>
        ${s.toolCount > 0 ? `<button type="button" class="btn-secondary btn-small" data-mcp-tools="${esc(s.id)}"><i class="bi bi-tools"></i> Tools</button>` : ''}</div>`).join('')
      : '<p class="text-muted">No MCP servers connected yet. Use “Manage servers” to add one.</p>';
  } catch (e) {
    if (list) list.innerHTML = `<p class="mcp-bad">Could not load servers: ${esc(errorText(e, ''))}</p>`;
  }
}

export function mcpManageServers() {
  closeModal('modal-mcp-connections');
  return switchPanel('mcpServers');
}

// Delegated clicks and inputs of the list, the rows and the dialogs.
export function onMcpClick(e) {
  const t = e.target;
  if (!t?.closest) return false;
  let b;
  const id = (attr) => b.getAttribute(attr);
  if ((b = t.closest('[data-mcp-tools]'))) mcpViewTools(id('data-mcp-tools'), serverById(id('data-mcp-tools'))?.name ?? '');
  else if ((b = t.closest('[data-mcp-oauth]'))) mcpOauthConnect(id('data-mcp-oauth'));
  else if ((b = t.closest('[data-mcp-config]'))) mcpOpenConfig(id('data-mcp-config'));
  else if ((b = t.closest('[data-mcp-test]'))) mcpTest(id('data-mcp-test'), b);
  else if ((b = t.closest('[data-mcp-toggle]'))) mcpToggle(id('data-mcp-toggle'), !serverById(id('data-mcp-toggle'))?.enabled);
  else if ((b = t.closest('[data-mcp-delete]'))) mcpDelete(id('data-mcp-delete'));
  else if ((b = t.closest('[data-mcp-remove-row]'))) mcpHeadersRemoveRow(id('data-mcp-remove-row'));
  else if ((b = t.closest('[data-mcp-add-row]'))) mcpHeadersAddRow();
  else return false;
  return true;
}

export function onMcpInput(e) {
  const input = e.target?.closest?.('[data-mcp-row]');
  if (input) mcpHeaderRowInput(input.getAttribute('data-mcp-row'), input.getAttribute('data-mcp-part'), input.value);
}
