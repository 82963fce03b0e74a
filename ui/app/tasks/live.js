// The task change stream: opened after sign-in, reopened with back-off when
// it settles (1 s doubling to 60 s, back to 1 s on "ready"), and its changes
// fed to the board (one refresh per quiet 300 ms) and to an open editor.
import { pageState } from '../core/state.js';
import { createStreamFollower, defaultRequestId } from '../core/stream.js';
import { ensureFreshSession } from '../auth/session.js';
import { createDebounce, readStreamEvent } from './changes.js';
import { tasksLiveRefresh } from './board.js';
import { editorChanges } from './editor-guard.js';
import { editorTaskId } from './hub.js';
import { taskStore } from './store.js';

const BOARD_QUIET_MS = 300;

const boardIdle = () => pageState.panel === 'tasks' && !taskStore.get().loading;

const boardRefresh = createDebounce(() => {
  if (boardIdle()) tasksLiveRefresh();
}, BOARD_QUIET_MS);

function onPayload(payload) {
  const event = readStreamEvent(payload, { signedIn: Boolean(pageState.token) });
  if (event.kind !== 'change') return;
  if (editorTaskId() !== null) editorChanges.push(event.change);
  if (boardIdle()) boardRefresh.call();
}

export const taskStream = createStreamFollower({
  command: 'tasks_stream',
  cancelCommand: 'tasks_stream_cancel',
  makeRequestId: () => defaultRequestId('tasks'),
  onPayload,
  backoff: { initialMs: 1000, maxMs: 60_000, resetOn: 'ready' },
  canReopen: () => Boolean(pageState.token),
  beforeReopen: () => ensureFreshSession(),
  // Catch up on what happened while the stream was down.
  onReopened: () => {
    if (boardIdle()) tasksLiveRefresh();
  },
});

export function tasksStartStream() {
  if (!pageState.token) return;
  taskStream.start();
}

export function tasksStopStream() {
  taskStream.stop();
  boardRefresh.cancel();
  editorChanges.cancel();
}

export function tasksOnStreamEvent(payload) {
  if (!payload || !pageState.token) return;
  taskStream.deliver(payload);
}

export const tasksStreamActive = () => taskStream.active;
