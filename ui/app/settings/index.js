// The settings page (not built yet).
import { registerPlaceholder } from '../core/placeholder.js';

registerPlaceholder('settings', { handlers: ['showSettings'] });
