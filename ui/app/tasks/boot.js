// The task boot: stored view preferences, then the list, the team metadata
// and the projects in parallel, then the panel.
import { projectsRequest } from '../core/proxy.js';
import { readSetting } from '../core/storage.js';
import { fetchTaskList, mergeMeta, tasksRequest, tasksShowBoardError, errorMessage } from './api.js';
import { tasksRenderPanel } from './board.js';
import { taskStore } from './store.js';
import { isSortKey } from './vocabulary.js';

export function readViewPreferences() {
  const prefs = {};
  const sort = readSetting('bf_tasks_sort');
  if (isSortKey(sort)) prefs.sort = sort;
  const done = readSetting('bf_tasks_hide_done');
  const later = readSetting('bf_tasks_hide_later');
  const badge = readSetting('bf_tasks_show_project_badge');
  prefs.hideDone = done === '1';
  prefs.hideLater = later === '1';
  prefs.showProjectBadge = badge === null || badge === '1';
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
