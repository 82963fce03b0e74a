// The task board: the Tasks panel with its live columns, drag and drop, the
// change stream, and the built-in assistant's strips, drawer and model menu.
// The editor, toolbar and shortcuts card plug in through the hub.
import { register } from '../core/registry.js';
import { pageState } from '../core/state.js';
import { tasksBoot, tasksIsLoading, readViewPreferences } from './boot.js';
import { applyLaterPeek, renderTasksPanel, tasksReloadBoard, wireBoard } from './board.js';
import { taskHub, editorTaskId } from './hub.js';
import { taskKeys } from './keys.js';
import { tasksOnStreamEvent, tasksStartStream, tasksStopStream, tasksStreamActive } from './live.js';
import { createTaskTicker } from './ticker.js';
import { tasksOpenActivity, tasksToggleActivityExpand, tasksCloseActivity, tasksOpenTaskFromActivity } from './activity.js';
import { tasksUndoWarmup, tasksStopBuiltin, tasksStartNow } from './assistant.js';
import { tasksRefreshRunState } from './run-state.js';
import {
  closeModelMenu, insideModelMenu, shownModelMenu, onModelMenuClick, wireModelMenuCloser,
  tasksToggleModelMenu, tasksFilterModels, tasksSelectModel, tasksToggleFavoriteModel,
} from './model-menu.js';
import { taskStore } from './store.js';
import { closeAllPickers, wirePickerCloser } from './picker.js';
import './editor-feature.js';

export { taskStore } from './store.js';
export { taskHub, extendTaskHub } from './hub.js';
export { taskPicker } from './picker.js';
export * from './options.js';
export { tasksRequest, tasksShowError, tasksSuppressEcho, tasksEnsureMeta, tasksListQuery } from './api.js';
export { tasksReloadBoard, tasksLiveRefresh, tasksRenderPanel } from './board.js';
export { tasksDragToast } from './drag-toast.js';
export { tasksBoot } from './boot.js';
export { tasksConfirm } from './confirm.js';
export { tasksReengagePrompt } from './assistant.js';
export { tasksRefreshRunState } from './run-state.js';
export { warmupStrip } from './warmup.js';
export { modelChip, modelRowMarkup, refreshModelButton, loadModelFavorites, closeModelMenu } from './model-menu.js';
export { costPill } from './shared.js';
export { guardReopening } from './editor-guard.js';
export { clearStaleBanner } from './stale-banner.js';
export { ensureTaskStyles } from './styles.js';

register({
  name: 'tasks',
  handlers: {
    tasksBoot,
    // The task open in the editor on the Tasks panel (desktop alerts skip it).
    tasksOpenTaskId: () => (pageState.panel === 'tasks' ? editorTaskId() : null),
    tasksOpenEditor: (taskId = null) => taskHub.openEditor(taskId ?? null),
    // Opens the board filtered to one project (from a project's dashboard).
    tasksFilterByProject: (projectId) => taskStore.set({ filterProject: String(projectId ?? '') }),
    tasksUndoWarmup,
    tasksStopBuiltin,
    tasksStartNow,
    tasksOpenActivity,
    tasksToggleActivityExpand,
    tasksCloseActivity,
    tasksOpenTaskFromActivity,
    tasksToggleModelMenu,
    tasksFilterModels,
    tasksSelectModel,
    tasksToggleFavoriteModel,
  },
  panels: {
    tasks: {
      render() {
        readViewPreferences();
        return renderTasksPanel();
      },
      load() {
        wireBoard();
        applyLaterPeek();
        wirePickerCloser();
        wireModelMenuCloser();
        return tasksBoot();
      },
    },
  },
  keys: taskKeys({
    openEditorNew: () => taskHub.openEditor(null),
    toggleShortcutsCard: () => taskHub.toggleShortcutsCard(),
  }),
  clicks: [onModelMenuClick],
  closers: [
    { inside: insideModelMenu, close: closeModelMenu, open: shownModelMenu },
    // The editor's pickers have their own outside-click closer; this one lets Escape close them.
    { inside: () => true, close: () => closeAllPickers(), open: () => document.querySelector('.task-picker.open') },
    // The activity pop-over stays open on outside clicks; Escape closes it.
    { inside: () => true, close: () => tasksCloseActivity(), open: () => document.querySelector('#tasks-activity-root .task-activity') },
  ],
  events: { 'tasks-change': tasksOnStreamEvent },
  services: [{ order: 40, start: tasksStartStream, stop: tasksStopStream }],
  hooks: {
    tick: createTaskTicker({
      onTasksPanel: () => pageState.panel === 'tasks',
      streamActive: tasksStreamActive,
      isLoading: tasksIsLoading,
      hasOpenTask: () => editorTaskId() !== null,
      reloadBoard: tasksReloadBoard,
      refreshOpenRunState: tasksRefreshRunState,
    }),
  },
});
