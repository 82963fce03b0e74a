// The sidebar, the Navigator preferences and the collapsed-sidebar tab (not built yet).
import { registerPlaceholder } from '../core/placeholder.js';

registerPlaceholder('sidebar', { handlers: ['toggleAppSidebar', 'appSplitterDown', 'desktopNavSettingsReset'] });
