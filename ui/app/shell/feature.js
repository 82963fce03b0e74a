// The shell's own names: what the skeleton's sign-in, confirm dialog and
// navigation call inline, and the deep-link events it routes.
import { register } from '../core/registry.js';
import { openExternalUrl } from '../core/external.js';
import { openGenericConfirm, executeConfirmAction, closeModal } from '../core/modal.js';
import { routeDeepLinks } from '../auth/deep-links.js';
import { startBrowserAuth } from '../auth/browser-auth.js';
import { handleSignOut } from '../auth/session.js';
import { switchPanel } from './panels.js';
import { escapeKey } from './escape.js';

function confirmSignOut() {
  openGenericConfirm('Sign Out?', 'Are you sure you want to sign out?', () => handleSignOut());
}

register({
  name: 'shell',
  handlers: {
    switchPanel, openExternalUrl, openGenericConfirm, executeConfirmAction, closeModal,
    startBrowserAuth, handleSignOut, confirmSignOut,
  },
  keys: [escapeKey],
  events: {
    'deep-link://new-url': (payload) => routeDeepLinks(payload, 'new-url'),
    'bf-deep-link-forwarded': (payload) => routeDeepLinks(payload, 'bf-deep-link-forwarded'),
  },
});
