// pageState: what the whole page shares: the session, the panel shown, the
// program's own details and the confirm dialog's pending action. Each
// feature keeps its own state in its own store.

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
  };
}

export const pageState = createPageState();
