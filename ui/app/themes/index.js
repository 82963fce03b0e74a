// Themes, fonts, advanced settings and the start-up panel (not built yet).
import { registerPlaceholder } from '../core/placeholder.js';

registerPlaceholder('themes', { handlers: ['cycleTheme'] });
