// Agents, the agent inbox and agent management (the panels are not built
// yet): the agent list load that start-up uses to check a restored session.
import { register } from '../core/registry.js';
import { panelKey } from '../shell/panels.js';
import { loadAgents, agentStore } from './store.js';
import { onTelegramAndAgentMenus } from './clicks.js';

export { agentStore, loadAgents };

const noop = () => undefined;

register({
  name: 'agents',
  handlers: { submitCreateAgent: noop, submitRepurpose: noop, addNoteSubmit: noop },
  clicks: [onTelegramAndAgentMenus],
  keys: [panelKey('2', 'agents')],
  hooks: {
    sessionCheck: loadAgents,
    signedOut: () => agentStore.reset(),
  },
});
