// Routing of the program's own links (corvane:// and brindlefox://).
import { callFeatureQuietly } from '../core/features.js';
import { handleAuthCallback } from './browser-auth.js';

const SCHEMES = ['corvane://', 'brindlefox://'];

export function routeDeepLink(url) {
  if (typeof url !== 'string') return;
  const scheme = SCHEMES.find((s) => url.startsWith(s));
  if (!scheme) return;
  const rest = url.slice(scheme.length);
  if (rest.startsWith('auth/callback')) {
    handleAuthCallback(url);
  } else if (rest.startsWith('vaultry/upload')) {
    callFeatureQuietly('handleVaultryUploadLink', url);
  } else if (rest.startsWith('composio/connected')) {
    callFeatureQuietly('handleComposioConnected', url);
  }
}

// Routes every URL of an event payload or a get-current list.
export function routeDeepLinks(urls) {
  if (!Array.isArray(urls)) return;
  for (const url of urls) routeDeepLink(url);
}
