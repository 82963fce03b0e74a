// Background polls, desktop alerts, the activity feed and the update notice
// (not built yet): names and events wired; signing out hides the feed.
import { register } from '../core/registry.js';

const noop = () => undefined;

function disableActivityFeed() {
  document.getElementById('gleanwire-btn')?.classList.add('hidden');
  document.getElementById('sidebar-item-gleanwire')?.classList.add('hidden');
}

register({
  name: 'alerts',
  handlers: { toggleGleanwireDropdown: noop },
  events: { 'gleanwire-change': noop, 'macos-notification-click': noop },
  services: [{ order: 50, start: noop, stop: disableActivityFeed }],
});
