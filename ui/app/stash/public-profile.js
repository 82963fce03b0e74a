// Where the user's public profile lives, and the service's MCP page.
import { pageState } from '../core/state.js';

// The public site used for profile links when the service names none.
export const DEFAULT_PUBLIC_ORIGIN = 'https://brindlefox.com';

export function profileFrom(answer) {
  const p = answer && typeof answer.profile === 'object' && answer.profile ? answer.profile : {};
  return {
    username: typeof p.username === 'string' && p.username ? p.username : null,
    enabled: p.enabled === true,
    baseUrl: typeof answer?.baseUrl === 'string' && answer.baseUrl ? answer.baseUrl : DEFAULT_PUBLIC_ORIGIN,
  };
}

// The service's web page for connecting an MCP client, on the service's host.
export function mcpPageUrl() {
  const base = pageState.appInfo?.base_url;
  try {
    return new URL('/app/mcp', base).href;
  } catch {
    return `${DEFAULT_PUBLIC_ORIGIN}/app/mcp`;
  }
}
