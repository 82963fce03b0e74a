// Background polls, desktop alerts, the activity feed and the update notice (not built yet).
import { registerPlaceholder } from '../core/placeholder.js';

registerPlaceholder('alerts', {
  handlers: ['toggleGleanwireDropdown'],
  events: ['gleanwire-change', 'macos-notification-click'],
});
