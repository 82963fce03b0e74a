// The team's agents as the page knows them. Loading goes through the
// session retry, so an expired access token is refreshed once.
import { invoke } from '../bridge.js';
import { pageState } from '../core/state.js';
import { withSessionRetry } from '../core/proxy.js';
import { registerFeature } from '../core/features.js';

export async function loadAgents() {
  const agents = await withSessionRetry(() => invoke('list_team_agents', {}));
  pageState.agents = Array.isArray(agents) ? agents : [];
  return pageState.agents;
}

registerFeature('loadAgents', loadAgents);
