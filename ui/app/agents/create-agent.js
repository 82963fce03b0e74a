// Requesting a new managed bot: the "Add Agent" dialog, the request, and
// the poll that waits for the bot to be created. One poll at a time; it
// stops at sign-out, so it never reports to the next account.
import { invoke, errorText } from '../bridge.js';
import { showToast } from '../core/toast.js';
import { closeModal } from '../core/modal.js';
import { openExternalUrl } from '../core/external.js';
import { SERVICE_WEB_ORIGIN } from '../core/service-origin.js';
import { loadAgents } from './store.js';
import { managedBotError, suggestBotUsername } from './rules.js';
import { fillRoleChips, selectedSlugs } from './agent-actions.js';
import { rerenderAgentsIfShown } from './agents-panel.js';


export const POLL_EVERY_MS = 5000;
export const MAX_POLLS = 60;

const field = (id) => document.getElementById(id);

export function openAddAgentWeb() {
  openExternalUrl(`${SERVICE_WEB_ORIGIN}/app/configuration?addAgent=1`);
}

// The user name field follows the name until the user types in it; from
// then on it is theirs for the page's life.
let usernameTouched = false;

export function onCreateAgentInput(e) {
  const id = e.target?.id;
  if (id === 'create-agent-username') usernameTouched = true;
  else if (id === 'create-agent-name' && !usernameTouched) field('create-agent-username').value = suggestBotUsername(e.target.value);
}

export function openCreateAgentModal() {
  for (const id of ['create-agent-name', 'create-agent-username', 'create-agent-desc']) field(id).value = '';
  field('create-agent-error').textContent = '';
  fillRoleChips('create-agent-roles-chips', 'create-agent-roles', []);
  field('modal-create-agent').classList.remove('hidden');
  field('create-agent-name').focus();
}

function showError({ telegram, text }) {
  const line = field('create-agent-error');
  line.textContent = text;
  if (telegram) {
    const link = document.createElement('a');
    link.href = '#';
    link.className = 'agent-error-link';
    link.textContent = 'Link Telegram';
    link.addEventListener('click', (e) => {
      e.preventDefault();
      closeModal('modal-create-agent');
      openExternalUrl(`${SERVICE_WEB_ORIGIN}/app/telegram/link`);
    });
    line.appendChild(link);
  }
}

export async function submitCreateAgent() {
  const name = field('create-agent-name').value.trim();
  const username = field('create-agent-username').value.trim().replace(/^@/, '');
  const roles = selectedSlugs('create-agent-roles');
  const desc = field('create-agent-desc').value.trim();
  if (!name) return showError({ text: 'Agent name is required.' });
  if (!username) return showError({ text: 'Bot username is required.' });
  field('create-agent-error').textContent = '';
  const btn = field('create-agent-submit-btn');
  btn.disabled = true;
  btn.textContent = 'Creating…';
  const args = { name, suggestedUsername: username, roleSlugs: roles, confirmQuantityIncrease: false };
  if (desc) args.functionalityDescriptor = desc;
  try {
    const result = await invoke('request_managed_bot_agent', args);
    closeModal('modal-create-agent');
    const link = result?.creationLink || result?.creation_link;
    if (link) {
      openExternalUrl(link);
      showToast('Follow the Telegram prompts to finish creating your agent.', 'info');
      const requestId = result.requestId || result.request_id;
      if (requestId) startManagedBotPoll(String(requestId));
    }
  } catch (e) {
    showError(managedBotError(errorText(e)));
  } finally {
    btn.disabled = false;
    btn.textContent = 'Create Agent';
  }
  return undefined;
}

// ---- the poll ----

let pollTimer = null;
let pollGeneration = 0;

export function stopManagedBotPoll() {
  pollGeneration += 1;
  if (pollTimer !== null) clearInterval(pollTimer);
  pollTimer = null;
}

export function startManagedBotPoll(requestId, { every = POLL_EVERY_MS } = {}) {
  stopManagedBotPoll();
  const generation = pollGeneration;
  let polls = 0;
  pollTimer = setInterval(async () => {
    polls += 1;
    if (polls > MAX_POLLS) {
      stopManagedBotPoll();
      return;
    }
    let answer;
    try {
      answer = await invoke('poll_managed_bot_request', { requestId });
    } catch {
      return; // the next poll tries again
    }
    if (generation !== pollGeneration) return;
    if (answer?.status === 'completed' || answer?.team_agent) {
      stopManagedBotPoll();
      showToast('New agent created and ready!', 'success');
      await loadAgents();
      rerenderAgentsIfShown();
    } else if (answer?.status === 'error') {
      stopManagedBotPoll();
      showToast(`Agent creation failed: ${answer.error_message || 'Unknown error'}`, 'error');
    }
  }, every);
}

export const managedBotPollRunning = () => pollTimer !== null;
