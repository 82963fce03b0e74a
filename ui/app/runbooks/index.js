// The runbooks feature (not built yet).
import { registerPlaceholder } from '../core/placeholder.js';

registerPlaceholder('runbooks');
