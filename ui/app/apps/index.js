// Connected apps and MCP servers: what the service's agents may use.
import { register } from '../core/registry.js';
import {
  appsStore, connectApp, connectedList, disconnectApp, filterComposioApps, handleComposioConnected, loadComposioToolkits,
  onAppsClick, openConnectedAppDetail, renameAppConnection, renderConnectAppDetail, renderConnectApps, renderSidebarApps,
} from './toolkits.js';
import {
  loadMcpPanel, mcpAddFromConfig, mcpAddManual, mcpDelete, mcpHeaderRowInput, mcpHeadersAddRow, mcpHeadersRemoveRow,
  mcpHeadersSetMode, mcpLoadServers, mcpManageServers, mcpOauthConnect, mcpOpenConfig, mcpPreview, mcpSaveConfig, mcpTest,
  mcpToggle, mcpViewTools, onMcpClick, onMcpInput, openMcpConnections, renderMcpPanel,
} from './mcp.js';
import './apps.css';

export { appsStore, connectApp, connectedList };

let wired = false;

register({
  name: 'apps',
  handlers: {
    loadComposioToolkits, filterComposioApps, openConnectedAppDetail, connectApp, disconnectApp, renameAppConnection,
    appsConnectedList: connectedList,
    openMcpConnections, mcpManageServers, mcpLoadServers, mcpPreview, mcpAddFromConfig, mcpAddManual, mcpHeadersSetMode,
    mcpHeadersAddRow, mcpHeadersRemoveRow, mcpHeaderRowInput, mcpOauthConnect, mcpTest, mcpToggle, mcpDelete,
    mcpOpenConfig, mcpSaveConfig, mcpViewTools,
  },
  panels: {
    connectApps: { render: renderConnectApps },
    connectAppDetail: { render: renderConnectAppDetail },
    mcpServers: { render: renderMcpPanel, load: loadMcpPanel },
  },
  clicks: [onAppsClick, onMcpClick],
  deepLinks: [{ matches: (path) => path.startsWith('composio/connected'), open: handleComposioConnected }],
  hooks: {
    appScreen: () => {
      if (wired) return;
      wired = true;
      document.addEventListener('input', onMcpInput);
      // A logo that cannot be loaded gives way to the plug icon.
      document.addEventListener('error', (e) => {
        const img = e.target;
        if (img?.tagName === 'IMG' && img.classList.contains('app-logo')) img.replaceWith(Object.assign(document.createElement('i'), { className: 'bi bi-plug app-logo-icon' }));
      }, true);
    },
    // Loaded after a fresh sign-in as after a restore.
    signedIn: () => loadComposioToolkits(),
    signedOut: () => {
      appsStore.reset();
      renderSidebarApps();
    },
  },
});
