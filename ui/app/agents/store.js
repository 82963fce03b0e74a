// The team's agents as the page knows them. Loading goes through the
// session retry, so an expired access token is refreshed once.
import { invoke } from '../bridge.js';
import { createStore } from '../core/store.js';
import { withSessionRetry } from '../core/proxy.js';

export const agentStore = createStore({ agents: [] });

export async function loadAgents() {
  const agents = await withSessionRetry(() => invoke('list_team_agents', {}));
  agentStore.set({ agents: Array.isArray(agents) ? agents : [] });
  return agentStore.get().agents;
}
