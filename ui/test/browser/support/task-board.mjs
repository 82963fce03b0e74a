// A scripted task service for the board's browser tests: tasks_request
// answers from an in-memory list (list, move, reorder, one task, activity),
// tasks_stream stays open until cancelled, and `change()` plays a change on
// the open stream the way the native relay hands it to the page.
import { deferred } from './bridge.mjs';
import { standardBridge, signedInRecord, appShown } from './fixtures.mjs';

export function task(id, status, position, over = {}) {
  return { id, title: `Task ${id}`, status, priority: 'none', position, tags: [], updated_at: '2026-03-01T00:00:00Z', ...over };
}

export function taskBoard(bridge, tasks) {
  const board = {
    tasks: tasks.map((t) => ({ ...t })),
    requests: [],
    streams: [],
    activity: () => ({ activity: [], running: true }),
    failList: null,
    get streamId() {
      return board.streams.length ? board.streams[board.streams.length - 1].requestId : null;
    },
    find: (id) => board.tasks.find((t) => t.id === id),
    ordered() {
      const out = {};
      for (const t of [...board.tasks].sort((a, b) => a.position - b.position)) (out[t.status] ||= []).push(t.id);
      return out;
    },
    change(data) {
      return bridge.emit('tasks-change', { request_id: board.streamId, event: 'change', data: JSON.stringify(data) });
    },
  };
  const ok = (json) => ({ status: 200, json });
  bridge.on('tasks_request', ({ args }) => {
    const { method, path, body } = args;
    board.requests.push({ method, path, body });
    const [route] = path.split('?');
    if (method === 'GET' && route === '/app/tasks') {
      if (board.failList) return { status: 500, json: { error: board.failList } };
      return ok({ tasks: [...board.tasks].sort((a, b) => a.position - b.position) });
    }
    if (method === 'GET' && route === '/app/tasks/meta') return ok({ agents: [{ id: 'a1', display_name: 'Nova' }], members: [], tags: [] });
    const m = route.match(/^\/app\/tasks\/([^/]+)(?:\/(.+))?$/);
    const t = m && board.find(decodeURIComponent(m[1]));
    if (!t) return { status: 404, json: { error: 'task not found' } };
    if (method === 'POST' && m[2] === 'move') Object.assign(t, { status: body.status, position: -1e9 });
    else if (method === 'POST' && m[2] === 'reorder') t.position = body.position;
    else if (method === 'GET' && m[2] === 'activity') return ok(board.activity(t, route, path));
    else if (method === 'GET' && !m[2]) return ok({ task: t });
    return ok({ ok: true });
  });
  bridge.on('projects_request', () => ({ status: 200, json: { projects: [] } }));
  bridge.on('tasks_stream', ({ requestId }) => {
    const open = deferred();
    board.streams.push({ requestId, open });
    return open.promise;
  });
  bridge.on('tasks_stream_cancel', ({ requestId }) => {
    board.streams.find((s) => s.requestId === requestId)?.open.resolve(null);
  });
  return board;
}

// The editor's side requests for task `id` answered empty (no attachments,
// schedule or comments), for `openTaskBoard`'s `extra`.
export const quietEditorRoutes = (id) => (method, route) => {
  if (route === `/app/tasks/${id}/attachments`) return { attachments: [] };
  if (route === `/app/tasks/${id}/schedule`) return { schedule: null };
  if (route === `/app/tasks/${id}/comments`) return { comments: [] };
  return undefined;
};

// The Tasks panel on a signed-in page over a scripted board. `extra(method,
// route, body)` answers a request first when it returns something
// ({status, json}, or the body itself); undefined leaves it to the board.
export async function openTaskBoard(open, page, tasks, extra = () => undefined) {
  const bridge = standardBridge({ stored: signedInRecord() });
  const board = taskBoard(bridge, tasks);
  const plain = bridge.handlers.get('tasks_request');
  bridge.on('tasks_request', async (call) => {
    const { method, path } = call.args;
    const own = await extra(method, path.split('?')[0], call.args.body);
    if (own !== undefined) {
      board.requests.push({ method, path, body: call.args.body });
      return { status: own.status ?? 200, json: own.json ?? own };
    }
    return plain(call);
  });
  await open(bridge);
  await appShown(page);
  await page.evaluate(() => window.switchPanel('tasks'));
  await page.waitForSelector('#tasks-board .task-card');
  return { bridge, board };
}
