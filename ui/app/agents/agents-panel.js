// The Agents panel: one row per agent with its state, the Telegram button
// and the actions menu. Ids travel in data attributes only.
import { escapeHtml } from '../core/text.js';
import { pageState } from '../core/state.js';
import { patchKeyed, setMarkup } from '../core/keyed-list.js';
import { agentStore, loadAgents } from './store.js';
import { agentName, isActive, isReady } from './rules.js';

export function renderAgentsPanel() {
  return `
<div class="agents-panel">
  <div class="panel-head">
    <div>
      <h2 class="panel-title">Agents</h2>
      <p class="panel-subtitle">Your team agents — click the chat icon to start a conversation on Telegram.</p>
    </div>
    <div class="panel-head-actions">
      <button class="btn-icon-action" type="button" title="Refresh" onclick="refreshAgents()"><i id="agents-refresh-icon" class="bi bi-arrow-clockwise"></i></button>
      <button class="btn-primary" type="button" onclick="openCreateAgentModal()"><i class="bi bi-plus-lg"></i> Add Agent</button>
    </div>
  </div>
  <div id="agents-list" class="agents-list"></div>
</div>`;
}

function menuMarkup(agent, ready) {
  const id = escapeHtml(agent.id);
  const item = (action, label, cls = '') => `<button class="agent-menu-item${cls}" type="button" data-agent-action="${action}" data-agent-id="${id}">${label}</button>`;
  return `<div class="agent-menu-container">
    <button class="btn-icon-action agent-menu-btn" type="button" title="Agent actions" data-agent-menu="${id}"><i class="bi bi-three-dots-vertical"></i></button>
    <div id="agent-menu-${id}" class="agent-menu-dropdown">
      ${item('repurpose', 'Rename / Repurpose')}
      ${item('notes', 'Notes')}
      <div class="agent-menu-divider"></div>
      ${ready ? `${item('reboot', 'Reboot')}${item('repair', 'Repair')}${item('reset', 'Reset')}<div class="agent-menu-divider"></div>` : ''}
      ${item('destroy', 'Destroy', ' danger')}
    </div>
  </div>`;
}

export function agentRowMarkup(agent) {
  const ready = isReady(agent);
  const active = isActive(agent);
  const status = agent.status || 'pending';
  const tag = ready ? '<span class="inbox-tag done-tag">active</span>' : `<span class="inbox-tag">${escapeHtml(status)}</span>`;
  let side;
  if (ready && agent.bot_username) {
    side = `<button class="btn-icon-action agent-tg-btn" type="button" title="Chat on Telegram" data-bf-tg-username="${escapeHtml(agent.bot_username)}"><i class="bi bi-telegram"></i></button>`;
  } else {
    side = `<span class="agent-setup text-muted">${active ? 'setting up…' : escapeHtml(status)}</span>`;
  }
  return `<div class="inbox-item agent-row">
  <div class="inbox-item-icon"><i class="bi bi-robot"></i></div>
  <div class="inbox-item-body">
    <div class="inbox-item-text agent-name">${escapeHtml(agentName(agent))}</div>
    <div class="inbox-item-meta">${tag}</div>
  </div>
  <div class="agent-side">${side}${menuMarkup(agent, ready)}</div>
</div>`;
}

export function renderAgentsList() {
  const list = document.getElementById('agents-list');
  if (!list) return;
  const { agents } = agentStore.get();
  if (!agents.length) {
    setMarkup(list, `<div class="empty-state"><div class="empty-state-icon"><i class="bi bi-robot"></i></div>
<div class="empty-state-text">No agents yet</div>
<button class="btn-primary agents-empty-add" type="button" onclick="openAddAgentWeb()">Add Your First Agent</button></div>`);
    return;
  }
  // A menu that is open stays open when its row is unchanged.
  patchKeyed(list, agents.map((a) => ({ key: a.id, html: agentRowMarkup(a) })));
}

export function closeAgentMenus() {
  for (const dd of document.querySelectorAll('.agent-menu-dropdown.open')) dd.classList.remove('open');
}

export function toggleAgentMenu(event, agentId) {
  event?.stopPropagation?.();
  const menu = document.getElementById(`agent-menu-${agentId}`);
  const wasOpen = Boolean(menu?.classList.contains('open'));
  closeAgentMenus();
  if (menu && !wasOpen) menu.classList.add('open');
}

export const rerenderAgentsIfShown = () => {
  if (pageState.panel === 'agents') renderAgentsList();
};

let refreshing = 0;

export async function refreshAgents() {
  refreshing += 1;
  document.getElementById('agents-refresh-icon')?.classList.add('spinning');
  try {
    await loadAgents();
  } finally {
    refreshing -= 1;
    if (!refreshing) document.getElementById('agents-refresh-icon')?.classList.remove('spinning');
  }
  rerenderAgentsIfShown();
}
