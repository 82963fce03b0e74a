// Connected apps and MCP servers (not built yet).
import { registerPlaceholder } from '../core/placeholder.js';

registerPlaceholder('apps', { handlers: ['mcpSaveConfig'] });
