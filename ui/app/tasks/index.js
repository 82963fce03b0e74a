// The task board (not built yet).
import { registerPlaceholder } from '../core/placeholder.js';

registerPlaceholder('tasks', { events: ['tasks-change'] });
