// The task boot: stored view preferences, then the list, the team metadata
// and the projects in parallel, then the panel.
import { projectsRequest } from '../core/proxy.js';
import { fetchTaskList, mergeMeta, tasksRequest, tasksShowBoardError, errorMessage } from './api.js';
import { tasksRenderPanel } from './board.js';
import { taskStore } from './store.js';
import { isSortKey } from './vocabulary.js';

// The view preferences the toolbar stores. When storage cannot be read the
// store keeps what it has (a missing badge key means shown).
export function readViewPreferences() {
  let stored;
  try {
    const get = (key) => globalThis.localStorage.getItem(key);
    stored = { sort: get('bf_tasks_sort'), done: get('bf_tasks_hide_done'), later: get('bf_tasks_hide_later'), badge: get('bf_tasks_show_project_badge') };
  } catch {
    return;
  }
  const prefs = { hideDone: stored.done === '1', hideLater: stored.later === '1', showProjectBadge: stored.badge === null || stored.badge === '1' };
  if (isSortKey(stored.sort)) prefs.sort = stored.sort;
  taskStore.set(prefs);
}

function projectsFrom(answer) {
  if (!answer || !Array.isArray(answer.projects)) return null;
  return {
    projects: answer.projects.filter((p) => p && typeof p === 'object').map((p) => ({ id: p.id, name: p.name, color: p.color })),
    recentProjectIds: Array.isArray(answer.recentProjectIds) ? answer.recentProjectIds : [],
  };
}

export async function tasksBoot() {
  if (taskStore.get().loading) return;
  readViewPreferences();
  taskStore.set({ loading: true });
  try {
    const needMeta = !taskStore.get().metaLoaded;
    const [tasks, meta, projects] = await Promise.all([
      fetchTaskList(),
      needMeta ? tasksRequest('GET', '/app/tasks/meta') : Promise.resolve(null),
      projectsRequest('GET', '/app/projects').catch(() => null),
    ]);
    if (needMeta) mergeMeta(meta);
    const p = projectsFrom(projects);
    if (p) taskStore.set({ meta: { ...taskStore.get().meta, ...p } });
    tasksRenderPanel();
  } catch (e) {
    tasksShowBoardError(errorMessage(e));
  } finally {
    taskStore.set({ loading: false });
  }
}

export const tasksIsLoading = () => taskStore.get().loading;
