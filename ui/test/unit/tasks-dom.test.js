import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { installBridge, flush } from './bridge-double.js';

// The chat is not under test: its model catalogue and pieces are stand-ins.
vi.mock('../../app/chat/index.js', async () => {
  const { modelMenuSections } = await import('../../app/chat/model-catalog.js');
  const { lockedModelItemMarkup } = await import('../../app/chat/model-menu.js');
  const { costPillMarkup } = await import('../../app/chat/message-markup.js');
  const state = { modelCatalog: [], modelCatalogLoaded: false, favoriteModels: [], showModelCost: true };
  return {
    chatStore: { get: () => state, set: (p) => Object.assign(state, p) },
    loadModelCatalog: async () => {},
    providerIconMarkup: (id) => `<span class="icon">${id.split('/')[0]}</span>`,
    modelCostLine: (m, show) => (show && m.cost ? `$${m.cost.inputPerM} / $${m.cost.outputPerM} per 1M` : ''),
    modelMenuSections,
    // The chat's own markup for the pieces the board shows as the chat does.
    lockedModelItemMarkup,
    costPillMarkup,
    openModelUpgradeModal: undefined,
  };
});

const { chatStore } = await import('../../app/chat/index.js');
const { taskStore } = await import('../../app/tasks/store.js');
const { taskHub, extendTaskHub } = await import('../../app/tasks/hub.js');
const { modelRowMarkup, tasksToggleModelMenu, onModelMenuClick, tasksFilterModels } = await import('../../app/tasks/model-menu.js');
const { tasksEditorOnChange } = await import('../../app/tasks/editor-guard.js');
const { tasksReengagePrompt } = await import('../../app/tasks/assistant.js');

const texts = (sel) => [...document.querySelectorAll(sel)].map((e) => e.textContent.trim());
const click = (el) => el.dispatchEvent(new MouseEvent('click', { bubbles: true }));

describe('the assistant model menu', () => {
  let bridge;
  beforeEach(() => {
    document.body.innerHTML = `<div class="task-modal-body">${modelRowMarkup(true)}</div>`;
    taskStore.set({ modalBuiltinModel: '' });
    chatStore.set({
      modelCatalogLoaded: true,
      favoriteModels: [],
      modelCatalog: [
        { id: 'x/locked', name: 'Locked', allowed: false, lockReason: 'needs_credit' },
        { id: 'a/one', name: 'One', cost: { inputPerM: 3, outputPerM: 15 } },
        { id: 'b/two', name: 'Two' },
      ],
    });
    bridge = installBridge({ theme_request: () => ({ status: 200, json: { advanced_settings: { favorite_models: ['b/two'], show_model_cost: true } } }) });
  });

  it('opens with the default, the loaded favourites and the rest (locked last), and chooses a model', async () => {
    await tasksToggleModelMenu();
    await flush();
    expect(document.getElementById('tasks-model-menu').classList.contains('hidden')).toBe(false);
    expect(texts('#tasks-model-list .qc-model-group')).toEqual(['Favorites']);
    expect([...document.querySelectorAll('#tasks-model-list [data-tasks-model]')].map((e) => e.dataset.tasksModel)).toEqual(['', 'b/two', 'a/one', 'x/locked']);
    expect(document.querySelector('[data-tasks-model=""]').classList.contains('active')).toBe(true);
    expect(document.querySelector('[data-tasks-model="a/one"] .qc-mi-cost').textContent).toBe('$3 / $15 per 1M');
    expect(document.querySelector('[data-tasks-model="x/locked"]').dataset.locked).toBe('1');

    onModelMenuClick({ target: document.querySelector('[data-tasks-model="a/one"] .qc-mi-name'), stopPropagation() {} });
    expect(taskStore.get().modalBuiltinModel).toBe('a/one');
    expect(document.getElementById('tasks-model-label').textContent).toBe('One');
    expect(document.getElementById('tasks-model-menu').classList.contains('hidden')).toBe(true);
  });

  it('stars a model to the top of the favourites and saves the whole list', async () => {
    await tasksToggleModelMenu();
    await flush();
    onModelMenuClick({ target: document.querySelector('[data-tasks-fav="a/one"]'), stopPropagation() {} });
    expect(chatStore.get().favoriteModels).toEqual(['a/one', 'b/two']);
    const post = bridge.callsOf('theme_request').find((c) => c.args.args.method === 'POST');
    expect(post.args.args).toEqual({ method: 'POST', path: '/app/settings/advanced', body: { favorite_models: ['a/one', 'b/two'] } });
    expect(document.querySelector('[data-tasks-fav="a/one"]').getAttribute('aria-pressed')).toBe('true');
  });

  it('still offers the default when a search matches nothing', async () => {
    await tasksToggleModelMenu();
    const search = document.getElementById('tasks-model-search');
    search.value = 'zzz';
    tasksFilterModels(search);
    expect(texts('#tasks-model-list > *')).toEqual(['Defaultserver default model', 'No models match that search.']);
  });
});

describe('an open editor meeting remote changes', () => {
  let unsaved;
  let calls;
  beforeEach(() => {
    vi.useFakeTimers();
    document.body.innerHTML = '<div id="tasks-modal-overlay" class="task-modal-overlay"></div>';
    taskStore.set({ openTaskId: 'E', localWriteSuppressUntil: 0, remoteStaleGen: 0, remoteStaleDismissedGen: 0, remoteStaleKind: null });
    unsaved = true;
    calls = [];
    extendTaskHub({
      hasUnsavedEdits: () => unsaved,
      closeEditor: () => calls.push('close'),
      reopenEditor: async (id) => calls.push(`reopen:${id}`),
    });
    installBridge({ tasks_request: () => ({ status: 200, json: { task: { id: 'E' } } }) });
  });
  afterEach(() => vi.useRealTimers());

  const banner = () => document.getElementById('tasks-open-task-stale');

  it('shows the stale banner once while editing, and again after it was dismissed', () => {
    tasksEditorOnChange({ type: 'task.updated', taskId: 'E' });
    tasksEditorOnChange({ type: 'task.updated', taskId: 'E' });
    expect(document.querySelectorAll('#tasks-open-task-stale')).toHaveLength(1);
    expect(banner().getAttribute('role')).toBe('status');
    expect(banner().textContent).toContain('This task was updated while you were editing');
    expect(taskStore.get().remoteStaleGen).toBe(2);
    click(banner().querySelector('[data-stale-action="dismiss"]'));
    expect(banner()).toBeNull();
    expect(taskStore.get().remoteStaleDismissedGen).toBe(2);
    tasksEditorOnChange({ type: 'task.moved', taskId: 'E' });
    expect(banner()).not.toBeNull();
  });

  it('says a deleted task is gone and closes the editor on "Close"', () => {
    tasksEditorOnChange({ type: 'task.deleted', taskId: 'OTHER' });
    expect(banner()).toBeNull();
    tasksEditorOnChange({ type: 'tasks.cleared' });
    expect(banner().getAttribute('role')).toBe('alert');
    expect(banner().classList.contains('tasks-open-task-stale-deleted')).toBe(true);
    click(banner().querySelector('[data-stale-action="close"]'));
    expect(calls).toEqual(['close']);
    expect(taskStore.get().remoteStaleKind).toBeNull();
  });

  it('reloads the editor quietly when nothing is being edited', async () => {
    unsaved = false;
    tasksEditorOnChange({ type: 'task.updated', taskId: 'E' });
    await vi.runOnlyPendingTimersAsync();
    expect(calls).toEqual(['reopen:E']);
    expect(texts('.notif-text')).toContain('Task updated');
  });
});

describe('handing a task back to the assistant', () => {
  it('asks once per task, only for an unassigned task in Verify the assistant commented on', async () => {
    document.body.innerHTML = '';
    let task = { id: 'T-9', status: 'verify', assignee_builtin: false, assignee_agent_id: null, assignee_user_id: null };
    const bridge = installBridge({
      tasks_request: ({ args }) => (args.method === 'GET' && args.path === '/app/tasks/T-9' ? { status: 200, json: { task } } : { status: 200, json: { tasks: [] } }),
    });
    const comments = [{ body: 'done', author_builtin: true }, { body: 'thanks' }];

    await tasksReengagePrompt('T-9', [{ body: 'x' }]);
    expect(bridge.calls).toHaveLength(0);

    task = { ...task, assignee_user_id: 'u1' };
    await tasksReengagePrompt('T-9', comments);
    expect(document.querySelector('.task-confirm-overlay')).toBeNull();

    task = { ...task, assignee_user_id: null };
    const asking = tasksReengagePrompt('T-9', comments);
    await flush();
    await flush();
    expect(document.querySelector('.task-confirm-title').textContent).toBe('Have Corvane pick this back up?');
    click(document.querySelector('[data-confirm-answer="yes"]'));
    await asking;
    const put = bridge.callsOf('tasks_request').find((c) => c.args.args.method === 'PUT');
    expect(put.args.args).toEqual({ method: 'PUT', path: '/app/tasks/T-9', body: { assignee: 'builtin', assigneeAgentId: null, assigneeUserId: null, status: 'todo' } });
    expect(texts('.notif-text')).toContain('Moved to To-Do — Corvane will start shortly.');

    const before = bridge.calls.length;
    await tasksReengagePrompt('T-9', comments);
    expect(bridge.calls.length).toBe(before);
  });
});
