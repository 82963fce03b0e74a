// Agents, the agent inbox and agent management: the Agents and Agent Inbox
// panels, the actions menu with its dialogs, the managed-bot request, the
// inbox badge and the quick task others send.
import './agents.css';
import { register } from '../core/registry.js';
import { closestGenerated } from '../core/markup.js';
import { panelKey } from '../shell/panels.js';
import { loadAgents, agentStore } from './store.js';
import { onTelegramAndAgentMenus } from './clicks.js';
import {
  renderAgentsPanel, renderAgentsList, refreshAgents, toggleAgentMenu, closeAgentMenus, rerenderAgentsIfShown,
} from './agents-panel.js';
import {
  openRepurposeModal, submitRepurpose, confirmDestroyAgent, confirmRepairAgent, confirmResetAgent, confirmRebootAgent,
  toggleRoleChip,
  onRoleChipClick,
} from './agent-actions.js';
import { openNotesModal, addNoteSubmit, deleteNote, onNoteKey } from './agent-notes.js';
import {
  openAddAgentWeb, openCreateAgentModal, submitCreateAgent, onCreateAgentInput, stopManagedBotPoll,
} from './create-agent.js';
import {
  loadInboxItems, renderInboxPanel, renderInboxSections, refreshInbox, ackItem, submitQuickTask, submitQuickTaskFromInput,
  onQuickTaskKey, renderInboxBadge, rerenderInboxIfShown,
} from './inbox.js';

export { agentStore, loadAgents, loadInboxItems, submitQuickTask, rerenderInboxIfShown };

const MENU_ACTIONS = {
  repurpose: openRepurposeModal,
  notes: openNotesModal,
  reboot: confirmRebootAgent,
  repair: confirmRepairAgent,
  reset: confirmResetAgent,
  destroy: confirmDestroyAgent,
};

function onAgentsClick(e) {
  let el;
  if ((el = closestGenerated(e.target, '[data-agent-menu]'))) {
    toggleAgentMenu(e, el.getAttribute('data-agent-menu'));
    return true;
  }
  if ((el = closestGenerated(e.target, '[data-agent-action]'))) {
    closeAgentMenus();
    MENU_ACTIONS[el.getAttribute('data-agent-action')]?.(el.getAttribute('data-agent-id'));
    return true;
  }
  if ((el = closestGenerated(e.target, '[data-note-delete]'))) {
    deleteNote(el.getAttribute('data-note-agent'), el.getAttribute('data-note-delete'));
    return true;
  }
  if ((el = closestGenerated(e.target, '[data-inbox-ack]'))) {
    ackItem(el.getAttribute('data-inbox-ack'));
    return true;
  }
  return false;
}

// The panels follow the store: a load that ends after the panel was shown
// still reaches it.
agentStore.subscribe((state, previous) => {
  if (state.agents !== previous.agents) rerenderAgentsIfShown();
  if (state.inboxItems !== previous.inboxItems) rerenderInboxIfShown();
});

let inputWired = false;

register({
  name: 'agents',
  handlers: {
    refreshInbox, loadAgents, refreshAgents, openAddAgentWeb, submitQuickTaskFromInput, ackItem, toggleAgentMenu,
    openRepurposeModal, submitRepurpose, confirmDestroyAgent, confirmRepairAgent, confirmResetAgent, confirmRebootAgent,
    openNotesModal, addNoteSubmit, deleteNote, openCreateAgentModal, submitCreateAgent, toggleRoleChip, submitQuickTask,
  },
  panels: {
    agents: { render: renderAgentsPanel, load: renderAgentsList },
    inbox: { render: renderInboxPanel, load: renderInboxSections },
  },
  clicks: [onTelegramAndAgentMenus, onAgentsClick, onRoleChipClick],
  // Outside clicks close the agent menus in onTelegramAndAgentMenus; this lets Escape close them.
  closers: [{ inside: () => true, close: closeAgentMenus, open: () => document.querySelector('.agent-menu-dropdown.open') }],
  keys: [
    panelKey('2', 'agents'),
    { order: 60, handle: (e) => onQuickTaskKey(e) || onNoteKey(e) },
  ],
  services: [{ order: 10, start: () => loadInboxItems() }],
  hooks: {
    // Start-up awaits this on a restored session; an auth failure there
    // signs out.
    sessionCheck: () => loadAgents({ letFailuresThrough: true }),
    appScreen() {
      if (inputWired) return;
      inputWired = true;
      document.addEventListener('input', onCreateAgentInput);
    },
    signedOut() {
      stopManagedBotPoll();
      agentStore.reset();
      renderInboxBadge(0);
    },
  },
});
