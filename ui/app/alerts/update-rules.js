// The update notice's state: what one check changes, and what the toast
// should then do. Pure.

export const UPDATE_CHECK_INTERVAL_MS = 6 * 60 * 60 * 1000;

export function createUpdateState() {
  return { available: false, newVersion: null, dismissed: false, shownVersion: null };
}

// The state after a successful check_update_available.
export function applyUpdateCheck(state, result) {
  const newVersion = typeof result?.new_version === 'string' && result.new_version ? result.new_version : null;
  return {
    ...state,
    available: result?.available === true,
    newVersion,
    dismissed: newVersion !== state.shownVersion ? false : state.dismissed,
  };
}

// "remove" the toast, "keep" it as it is (or absent), or "show" it for the
// offered version. `showing` is the version the toast on screen shows, or
// null when there is none.
export function toastAction(state, showing) {
  if (!state.available) return 'remove';
  if (state.dismissed) return 'keep';
  if (showing !== null && showing === (state.newVersion ?? '')) return 'keep';
  return 'show';
}

export function updateLine(version) {
  return `${version ? `Version ${version}` : 'A new version'} is ready to install.`;
}
