// What starts with a session and stops with it: the background polls, the
// task and activity-feed streams, the update notice timer, and the
// signed-in loads. The features own the work; this module only sequences it.
import { invoke } from '../bridge.js';
import { pageState } from '../core/state.js';
import { callFeatureQuietly, hasFeature } from '../core/features.js';

function stopTimer(field) {
  if (pageState[field] !== null && pageState[field] !== undefined) {
    clearTimeout(pageState[field]);
    clearInterval(pageState[field]);
  }
  pageState[field] = null;
}

export function stopPolls() {
  callFeatureQuietly('stopInboxPoll');
  callFeatureQuietly('stopDesktopNotifPoll');
  stopTimer('inboxPollTimer');
  stopTimer('desktopNotifPollTimer');
  pageState.inboxPollInFlight = false;
  pageState.desktopNotifPollInFlight = false;
}

function stopStream(feature, cancelCommand, prefix) {
  if (hasFeature(feature)) {
    callFeatureQuietly(feature);
    return;
  }
  const requestId = pageState[`${prefix}StreamRequestId`];
  stopTimer(`${prefix}StreamReconnectTimer`);
  pageState[`${prefix}StreamActive`] = false;
  pageState[`${prefix}StreamRequestId`] = null;
  if (requestId) invoke(cancelCommand, { requestId }).catch(() => {});
}

export function stopStreams() {
  stopStream('stopTasksStream', 'tasks_stream_cancel', 'tasks');
  stopStream('stopGleanwireStream', 'gleanwire_stream_cancel', 'gleanwire');
}

export function disableActivityFeed() {
  pageState.gleanwireEnabled = false;
  pageState.gleanwireUnseen = 0;
  document.getElementById('gleanwire-btn')?.classList.add('hidden');
  document.getElementById('sidebar-item-gleanwire')?.classList.add('hidden');
}

export function stopUpdateDotTimer() {
  callFeatureQuietly('stopUpdateDotTimer');
  stopTimer('updateDotPollTimer');
}

// Everything a sign-out stops.
export function stopSignedInServices() {
  stopPolls();
  stopStreams();
  disableActivityFeed();
}

export async function loadWatchedFolders() {
  try {
    const folders = await invoke('get_watched_folders', {});
    pageState.watchedFolders = Array.isArray(folders) ? folders : [];
  } catch {
    /* the list stays as it was */
  }
}

// Starts the signed-in services in their fixed order. `checkComputer` adds
// the Computer panel's availability check (after a fresh sign-in).
export function startSignedInServices({ checkComputer = false } = {}) {
  callFeatureQuietly('loadInboxItems');
  callFeatureQuietly('startInboxPoll');
  callFeatureQuietly('startDesktopNotifPoll');
  callFeatureQuietly('startTasksStream');
  callFeatureQuietly('checkGleanwire');
  if (checkComputer) callFeatureQuietly('checkComputerAvailable');
  callFeatureQuietly('startUpdateDotTimer');
  return loadWatchedFolders();
}
