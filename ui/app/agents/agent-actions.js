// Managing one agent: rename and repurpose with the role chips, and the
// destroy, repair, reset and reboot actions, each confirmed first.
import { invoke, errorText } from '../bridge.js';
import { escapeHtml, describeError } from '../core/text.js';
import { showToast } from '../core/toast.js';
import { openGenericConfirm, closeModal } from '../core/modal.js';
import { agentById, loadAgents } from './store.js';
import { agentName, ROLES, splitSlugs } from './rules.js';
import { closeAgentMenus, rerenderAgentsIfShown, refreshAgents } from './agents-panel.js';

// ---- role chips ----

const chipInputs = new Map(); // chip box id -> its hidden input id

function writeSelected(boxId) {
  const box = document.getElementById(boxId);
  const input = document.getElementById(chipInputs.get(boxId));
  if (!box || !input) return;
  input.value = [...box.querySelectorAll('.role-chip.active')].map((c) => c.getAttribute('data-slug')).join(',');
}

export function fillRoleChips(boxId, inputId, selected = []) {
  const box = document.getElementById(boxId);
  if (!box) return;
  chipInputs.set(boxId, inputId);
  const chosen = new Set(Array.isArray(selected) ? selected : []);
  box.innerHTML = ROLES.map(([slug, label]) => `<button class="role-chip${chosen.has(slug) ? ' active' : ''}" type="button" data-slug="${escapeHtml(slug)}">${escapeHtml(label)}</button>`).join('');
  writeSelected(boxId);
}

export function toggleRoleChip(boxId, inputId, slug) {
  const box = document.getElementById(boxId);
  if (!box) return;
  chipInputs.set(boxId, inputId);
  const chip = [...box.querySelectorAll('.role-chip')].find((c) => c.getAttribute('data-slug') === slug);
  chip?.classList.toggle('active');
  writeSelected(boxId);
}

// A click on a chip (delegated): its box knows the hidden input it fills.
export function onRoleChipClick(e) {
  const chip = e.target?.closest?.('.role-chip[data-slug]');
  const box = chip?.parentElement;
  if (!box || !chipInputs.has(box.id)) return false;
  toggleRoleChip(box.id, chipInputs.get(box.id), chip.getAttribute('data-slug'));
  return true;
}

export const selectedSlugs = (inputId) => splitSlugs(document.getElementById(inputId)?.value);

// ---- rename / repurpose ----

const field = (id) => document.getElementById(id);

export function openRepurposeModal(agentId) {
  closeAgentMenus();
  const agent = agentById(agentId);
  if (!agent) return;
  field('repurpose-agent-id').value = String(agent.id);
  field('repurpose-name').value = agent.display_name || agent.agent_nickname || '';
  fillRoleChips('repurpose-roles-chips', 'repurpose-roles', agent.role_slugs);
  field('repurpose-desc').value = agent.functionality_descriptor || '';
  field('repurpose-reset-identity').checked = false;
  field('repurpose-error').textContent = '';
  field('modal-repurpose-agent').classList.remove('hidden');
}

export async function submitRepurpose() {
  const name = field('repurpose-name').value.trim();
  const error = field('repurpose-error');
  if (!name) {
    error.textContent = 'Agent name is required.';
    return;
  }
  const btn = field('repurpose-submit-btn');
  btn.disabled = true;
  btn.textContent = 'Saving…';
  const args = { agentId: field('repurpose-agent-id').value, name };
  const roles = selectedSlugs('repurpose-roles');
  if (roles.length) args.roleSlugs = roles;
  const desc = field('repurpose-desc').value.trim();
  if (desc) args.functionalityDescriptor = desc;
  if (field('repurpose-reset-identity').checked) args.resetIdentity = true;
  try {
    await invoke('repurpose_agent', args);
    closeModal('modal-repurpose-agent');
    showToast('Agent updated successfully', 'success');
    await loadAgents();
    rerenderAgentsIfShown();
  } catch (e) {
    error.textContent = describeError(e, 'Could not update the agent.');
  } finally {
    btn.disabled = false;
    btn.textContent = 'Save Changes';
  }
}

// ---- confirmed actions ----

const quoted = (agent) => `"${agentName(agent)}"`;

const ACTIONS = {
  destroy: {
    title: (a) => `Destroy ${quoted(a)}?`,
    message: 'This will permanently destroy the agent and its server. This cannot be undone.',
    run: (id) => invoke('destroy_agent', { agentId: id, destroyImmediately: true }),
    success: 'Agent destroyed',
    failure: 'Failed to destroy agent: ',
    after: async () => {
      await loadAgents();
      rerenderAgentsIfShown();
    },
  },
  repair: {
    title: () => 'Repair this agent?',
    message: 'This will attempt to repair the agent. It may be briefly offline during the process.',
    run: (id) => invoke('repair_agent', { agentId: id }),
    success: 'Repair initiated',
    failure: 'Repair failed: ',
  },
  reset: {
    title: (a) => `Reset ${quoted(a)}?`,
    message: "This rebuilds the agent's server and re-provisions it with a new token. The agent will be offline temporarily.",
    run: (id) => invoke('reset_agent', { agentId: id }),
    success: 'Reset initiated',
    failure: 'Reset failed: ',
    after: () => {
      setTimeout(() => refreshAgents(), 3000);
    },
  },
  reboot: {
    title: (a) => `Reboot ${quoted(a)}?`,
    message: "This will reboot the agent's server. It will be briefly offline.",
    run: (id) => invoke('reboot_agent_instance', { agentId: id }),
    success: 'Reboot command sent',
    failure: 'Reboot failed: ',
  },
};

function confirmAgentAction(kind, agentId) {
  closeAgentMenus();
  const action = ACTIONS[kind];
  const agent = agentById(agentId) || { id: agentId };
  openGenericConfirm(action.title(agent), action.message, async () => {
    try {
      await action.run(String(agentId));
      showToast(action.success, 'success');
      await action.after?.();
    } catch (e) {
      showToast(`${action.failure}${errorText(e)}`, 'error');
    }
  });
}

export const confirmDestroyAgent = (id) => confirmAgentAction('destroy', id);
export const confirmRepairAgent = (id) => confirmAgentAction('repair', id);
export const confirmResetAgent = (id) => confirmAgentAction('reset', id);
export const confirmRebootAgent = (id) => confirmAgentAction('reboot', id);
