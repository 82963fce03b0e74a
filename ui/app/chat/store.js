// chatStore: the chat's one store, alive for the page's lifetime. The turn
// cycle (turn-core.js) computes new states of it; the DOM side draws them.
import { createStore } from '../core/store.js';
import { readSetting } from '../core/storage.js';

export const MODEL_KEY = 'cv_qc_model';

// Sharing settings of a conversation that is not shared (also for a new
// chat and one that could not be loaded).
export function defaultShareState() {
  return {
    is_public: false,
    share_mode: 'view',
    guest_agent_context: 'restricted',
    show_model: true,
    show_presence: true,
    guest_allow_workspace: false,
    has_password: false,
    guest_apps_mode: 'none',
    guest_assets_mode: 'none',
    guest_app_slugs: [],
    guest_resources: [],
    share_expires_at: null,
    idle_timeout_minutes: null,
    lock_when_owner_away: false,
    shareUrl: null,
  };
}

function randomHex() {
  return Math.floor(Math.random() * 0xffffffff).toString(16);
}

function randomUuid() {
  try {
    const id = globalThis.crypto?.randomUUID?.();
    return typeof id === 'string' && id ? id : null;
  } catch {
    return null;
  }
}

// This page's client id, sent with every message as senderClientId.
export function makeClientId() {
  return randomUuid() ?? `c-${Date.now()}-${randomHex()}`;
}

// A stream request id (also the uid of a pending attachment).
export function makeRequestId() {
  return randomUuid() ?? `qc_${Date.now()}_${randomHex()}`;
}

export function initialChatState() {
  return {
    conversationId: null,
    messages: [],
    loadingConversation: false,
    pendingAttachments: [],
    sending: false,
    foregroundReqId: null,
    streams: new Map(), // request id -> stream record
    streamingConvIds: new Set(),
    unreadConvIds: new Set(),
    conversations: [],
    historyResults: null,
    loadingHistory: false,
    historyLoaded: false,
    historyLoadError: false,
    historyQuery: '',
    historySearchSeq: 0,
    historySort: 'updated',
    historyRefreshing: false,
    historyRefreshPromise: null,
    favoriteModels: [],
    showModelCost: true,
    model: readSetting(MODEL_KEY, '') || '',
    modelCatalog: [],
    modelCatalogLoaded: false,
    modelCatalogError: false,
    modelMenuOpen: false,
    templates: [],
    templatesLoaded: false,
    templateMenuOpen: false,
    templateEditingId: null,
    mcpMenuOpen: false,
    projTmplMenuOpen: false,
    projectTemplatesEnabled: false,
    projectWizardEnabled: false,
    _pjtChecked: false,
    mention: { open: false, items: [], active: -1, recent: false, range: null, reqId: 0, armedChip: null },
    share: defaultShareState(),
    livePopOpen: false,
    liveReqId: null,
    liveMyParticipantId: null,
    liveReconnecting: false,
    crossSurfaceSync: false,
    myClientId: makeClientId(),
    agentId: undefined,
    agentContext: undefined,
  };
}

export const chatStore = createStore(initialChatState());
