// pageState: the page's one global store object. Feature stores of their own
// (tasks, chat, pages, ...) live with their features.
import { readSetting } from './storage.js';

const PAGE_SIZES = ['10', '25', '50', '100', 'all'];

function storedVaultryPageSize() {
  const v = readSetting('vaultryPageSize');
  if (!PAGE_SIZES.includes(v)) return 25;
  return v === 'all' ? 'all' : Number(v);
}

export function createPageState() {
  return {
    // session
    token: null,
    refreshToken: null,
    accessTokenExpiresAt: null,
    refreshTokenExpiresAt: null,
    user: null,
    appInfo: null,
    // shell
    panel: 'agents',
    pendingConfirmAction: null,
    // agents and inbox
    inboxItems: [],
    agents: [],
    agentNotes: {},
    createAgentPollTimer: null,
    // files
    watchedFolders: [],
    vaultryFiles: [],
    vaultryTotal: 0,
    vaultrySearchQuery: '',
    vaultryTypeFilter: '',
    vaultryDateFrom: '',
    vaultryDateTo: '',
    vaultryProjectFilter: '',
    vaultryProjectsForFilter: null,
    vaultryPage: 1,
    vaultryPageSize: storedVaultryPageSize(),
    // background polls and alerts
    inboxEventsCursor: null,
    inboxPollTimer: null,
    inboxPollInFlight: false,
    inboxPollBackoffMs: 0,
    desktopNotifCursor: null,
    desktopNotifPollTimer: null,
    desktopNotifPollInFlight: false,
    desktopNotifPollBackoffMs: 0,
    notificationPermission: 'unknown',
    seenPushEvents: new Map(),
    // connected apps
    composioToolkits: [],
    connectedApps: [],
    composioLoading: false,
    composioSearch: '',
    selectedConnectedAppSlug: null,
    // task stream
    tasksStreamActive: false,
    tasksStreamRequestId: null,
    tasksStreamBackoffMs: 1000,
    tasksStreamReconnectTimer: null,
    // activity feed and update notice
    gleanwireEnabled: false,
    gleanwireUnseen: 0,
    gleanwireStreamActive: false,
    gleanwireStreamRequestId: null,
    gleanwireStreamBackoffMs: 1000,
    gleanwireStreamReconnectTimer: null,
    updateAvailable: false,
    updateDotPollTimer: null,
    updateNewVersion: null,
    updateToastDismissed: false,
    updateToastShownVersion: null,
  };
}

export const pageState = createPageState();
