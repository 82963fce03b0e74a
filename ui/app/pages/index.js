// The pages feature (not built yet).
import { registerPlaceholder } from '../core/placeholder.js';

registerPlaceholder('pages');
