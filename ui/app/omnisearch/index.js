// Quick invoke and omnisearch (not built yet).
import { registerPlaceholder } from '../core/placeholder.js';

registerPlaceholder('omnisearch', {
  handlers: ['showOmnisearch', 'hideOmnisearch', 'omniInput', 'omniKeydown', 'omniClear', 'hideQuickInvoke', 'submitQuickInvoke'],
  events: ['quick-invoke'],
});
