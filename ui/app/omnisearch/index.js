// Quick invoke and omnisearch (not built yet): names, event and keys wired.
import { register } from '../core/registry.js';
import { omnisearchKeys } from './keys.js';

const noop = () => undefined;
const hideQuickInvoke = () => {
  const el = document.getElementById('quick-invoke-overlay');
  if (el) el.style.display = 'none';
};

register({
  name: 'omnisearch',
  handlers: {
    showOmnisearch: noop, hideOmnisearch: noop, omniInput: noop, omniKeydown: noop, omniClear: noop,
    hideQuickInvoke, submitQuickInvoke: noop,
  },
  events: { 'quick-invoke': noop },
  keys: omnisearchKeys({ showOmnisearch: noop, hideOmnisearch: noop, showQuickInvoke: noop, hideQuickInvoke }),
});
