// The stash feature (not built yet).
import { registerPlaceholder } from '../core/placeholder.js';

registerPlaceholder('stash');
