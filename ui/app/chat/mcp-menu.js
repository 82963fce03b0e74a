// The composer's MCP menu: the user's MCP servers, each opening its tools.
import { escapeHtml } from '../core/text.js';
import { mcpServersRequest } from '../core/proxy.js';
import { callHandler } from '../core/registry.js';
import { menuIsOpen, setMenuOpen } from './menus.js';

const DOT = { ok: 'var(--success)', error: 'var(--danger)' };

export function mcpListMarkup(servers) {
  if (!servers.length) return '<div class="qc-menu-note">No MCP servers yet.</div>';
  return servers.map((s) => {
    const tools = Number(s.toolCount) || 0;
    const disabled = tools > 0 ? '' : ' disabled title="No tools cached — run a connection test"';
    return `<button type="button" class="qc-mcp-item" data-id="${escapeHtml(s.id)}" data-name="${escapeHtml(s.name)}"${disabled}`
      + ' onclick="quickChatOpenMcpTools(this.dataset.id, this.dataset.name)">'
      + `<span class="qc-mcp-dot" style="background:${DOT[s.lastStatus] || 'var(--text-muted)'}"></span><span class="qc-mcp-name">${escapeHtml(s.name)}</span>`
      + (tools > 0 ? `<span class="qc-mcp-tools"><i class="bi bi-tools"></i> ${tools}</span>` : '')
      + '</button>';
  }).join('');
}

export async function quickChatToggleMcpMenu() {
  if (menuIsOpen('mcp')) {
    setMenuOpen('mcp', false);
    return;
  }
  setMenuOpen('mcp', true);
  const list = () => document.getElementById('qc-mcp-list');
  if (list()) list().innerHTML = '<div class="qc-menu-note">Loading…</div>';
  let markup;
  try {
    const json = await mcpServersRequest('GET', '/app/mcp-servers/list');
    markup = mcpListMarkup(Array.isArray(json?.servers) ? json.servers.filter((s) => s && typeof s === 'object') : []);
  } catch {
    markup = '<div class="qc-menu-note">Could not load servers.</div>';
  }
  if (menuIsOpen('mcp') && list()) list().innerHTML = markup;
}

// The tools dialog belongs to the MCP servers feature.
export function quickChatOpenMcpTools(id, name) {
  setMenuOpen('mcp', false);
  callHandler('mcpViewTools', id, name);
}
