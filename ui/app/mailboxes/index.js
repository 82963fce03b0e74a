// The mailboxes feature (not built yet).
import { registerPlaceholder } from '../core/placeholder.js';

registerPlaceholder('mailboxes');
