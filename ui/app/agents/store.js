// The team's agents and the agent inbox as the page knows them. The
// Navigator (which shows the Agents item only when there are agents) and
// quick invoke follow the store.
import { invoke } from '../bridge.js';
import { createStore } from '../core/store.js';
import { withSessionRetry } from '../core/proxy.js';

export const agentStore = createStore({ agents: [], inboxItems: [], agentNotes: {} });

export const agentById = (id) => agentStore.get().agents.find((a) => String(a?.id) === String(id)) || null;

// Loads the agent list. A 404 means the service has no agent list for this
// account: an empty list, not a failure. Other failures leave an empty list
// and reach the caller only when `letFailuresThrough` (start-up uses that
// to tell an expired session).
export async function loadAgents({ letFailuresThrough = false } = {}) {
  console.log('[BF] loadAgents calling');
  try {
    const agents = await withSessionRetry(() => invoke('list_team_agents', {}));
    agentStore.set({ agents: Array.isArray(agents) ? agents : [] });
    return true;
  } catch (e) {
    agentStore.set({ agents: [] });
    if (String(e?.message ?? e).includes('404')) {
      console.log('[BF] loadAgents: endpoint not available (404), continuing with empty list');
      return true;
    }
    console.warn('[BF] loadAgents failed:', e);
    if (letFailuresThrough) throw e;
    return false;
  }
}
