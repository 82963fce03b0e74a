// Routing of the program's own links (corvane:// and brindlefox://).
import { deepLinkRoutes } from '../core/registry.js';
import { handleAuthCallback } from './browser-auth.js';
import { firstDelivery } from '../core/link-echo.js';

const SCHEMES = ['corvane://', 'brindlefox://'];

export function routeDeepLink(url) {
  if (typeof url !== 'string') return;
  const scheme = SCHEMES.find((s) => url.startsWith(s));
  if (!scheme) return;
  const rest = url.slice(scheme.length);
  if (rest.startsWith('auth/callback')) {
    handleAuthCallback(url);
    return;
  }
  // The rest belong to features: the first whose route matches opens it.
  for (const route of deepLinkRoutes()) {
    try {
      if (route.matches(rest, url)) {
        route.open(url);
        return;
      }
    } catch (e) {
      console.error('[BF] deep link route failed:', e);
      return;
    }
  }
}

// Routes every URL of an event payload or a get-current list; `channel`
// names where they came from, so that a link a second launch hands over on
// two channels is routed once.
export function routeDeepLinks(urls, channel = 'current') {
  if (!Array.isArray(urls)) return;
  for (const url of urls) {
    if (typeof url === 'string' && firstDelivery(url, channel)) routeDeepLink(url);
  }
}
