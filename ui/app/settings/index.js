// The settings page (not built yet): its name and key are wired.
import { register } from '../core/registry.js';
import { panelKey } from '../shell/panels.js';

register({
  name: 'settings',
  handlers: { showSettings: () => undefined },
  keys: [panelKey(',', 'settings')],
});
