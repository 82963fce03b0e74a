// A small account with something in every panel, and the page's states the
// browser tests reach (panels, menus, dialogs, editors), for the
// accessibility check in a11y.mjs.
import { taskBoard, task } from './task-board.mjs';

const iso = '2026-03-01T10:00:00Z';
const ok = (json) => ({ status: 200, json });

const conversations = [
  { id: 'c1', title: 'Quarterly plan', updated_at: iso, is_public: false, pinned: true, icon: null },
  { id: 'c2', title: 'Release notes', updated_at: iso, is_public: true, pinned: false, icon: null },
];
const projects = [{ id: 'p1', name: 'Site', color: '#10b981' }];
const stashItem = {
  id: 's1', kind: 'webpage', url: 'https://example.com/s1', title: 'A saved page', note: 'worth reading', tags: ['read'], projects: [],
  created_at: iso, ready: true, app_url: 'https://app.example/stash/s1',
};
const runbook = {
  id: 'rb1', name: 'Morning brief', description: 'Every morning', color: '#10b981', step_count: 1, run_count: 0, last_run_at: null, project: null,
  triggers: { schedule: 'Daily at 9:00 AM', schedule_configured: true, schedule_enabled: true, webhook: false, postback: false, inbox_addresses: [] },
};
const mailbox = {
  id: 'm1', name: 'Support', email_address: 'support@in.example', api_key: 'mbx_live0123', enabled: true,
  filter_mode: 'ignore_matching', filter_count: 0, runbook: null,
};
const file = { id: 'f1', filename: 'report.pdf', size: 2048, content_type: 'application/pdf', created_at: iso, is_public: false, project_id: null };
const agent = {
  id: 'a1', display_name: 'Nova', bot_username: 'nova_bot', status: 'active', setup_step: 'active', agent_id: 'ag1',
  agent_nickname: 'nova', role_slugs: ['sales'], functionality_descriptor: 'Sells',
};

const feedItems = [
  { id: 'g1', type: 'task_run', title: 'T-1 finished', preview: 'The **report** is ready', read: false, created_at: iso, data: { task_code: 'T-1' } },
  { id: 'g2', type: 'system', title: 'Welcome', preview: '', read: true, created_at: iso, data: {} },
];
const inboxItems = [
  { id: 'i1', source_url: 'https://example.com/a', page_title: 'A page', selected_text: 'Look into this', intent: 'page-save', payload: null, tags: [], status: 'pending', created_at: iso },
  { id: 'i2', source_url: null, page_title: null, selected_text: 'Finished thing', intent: 'code_review', payload: null, tags: [], status: 'done', created_at: iso },
];

export function worldBridge(bridge) {
  taskBoard(bridge, [
    task('t1', 'todo', 1, { priority: 'high', tags: ['web'] }),
    task('t2', 'in_progress', 2, { priority: 'urgent' }),
    task('t3', 'done', 3, { priority: 'low' }),
  ]);
  bridge
    .on('quick_chat_request', ({ args }) => {
      const { method, path } = args;
      if (method === 'GET' && path.startsWith('/app/quick-chat/conversations?')) return ok({ conversations });
      if (method === 'GET' && path.startsWith('/app/quick-chat/conversations/c1')) {
        return ok({ conversation: conversations[0], messages: [
          { id: 'm1', role: 'user', content: 'What is next?', created_at: iso },
          { id: 'm2', role: 'assistant', content: 'The **plan**.', created_at: iso, model: 'fast-1', cost_micros: 5000 },
        ] });
      }
      if (path.startsWith('/app/quick-chat/mentions?')) {
        return ok({ results: [{ type: 'task', id: 't1', label: 'Task t1' }, { type: 'page', id: 'pg1', label: 'Handbook' }], recent: true });
      }
      if (path.startsWith('/app/quick-chat/models')) return ok({ models: [{ id: 'fast-1', name: 'Fast', provider: 'openai' }] });
      return ok({});
    })
    .on('list_team_agents', () => [agent])
    .on('projects_request', ({ args }) => (args.method === 'GET' && args.path === '/app/projects' ? ok({ projects, projectWizard: false }) : ok({ projects })))
    .on('stash_request', ({ args }) => (args.path === '/app/stash/s1' ? ok({ item: stashItem })
      : ok({ items: [stashItem], next_cursor: null, has_more: false, all_tags: ['read'], public_profiles_enabled: false })))
    .on('pages_request', ({ args }) => (args.method === 'GET' && args.path.startsWith('/app/pages?')
      ? ok({ pages: [{ id: 'pg1', title: 'Handbook', slug: 'handbook', content_size: 10, updated_at: iso, deletable: true, is_global: false, is_public: false }], total: 1 })
      : ok({ page: { id: 'pg1', title: 'Handbook', slug: 'handbook', content: '# Handbook', content_size: 10, updated_at: iso, deletable: true, is_global: false, is_public: false } })))
    .on('runbooks_request', ({ args }) => {
      if (args.path === '/app/runbooks') return ok({ runbooks: [runbook] });
      if (args.path.startsWith('/app/runbooks/rb1')) return ok({ runbook, steps: [], runs: [], stats: { total: 0, success_rate: null } });
      return ok({});
    })
    .on('mailboxes_request', ({ args }) => (args.path === '/app/mailboxes' ? ok([mailbox]) : ok({ events: [], total: 0, email_address: mailbox.email_address })))
    .on('list_vaultry_files', () => ({ files: [file], total: 1 }))
    .on('list_composio_toolkits', () => [{ slug: 'github', name: 'GitHub', logo: '', is_connected: false, connected_accounts: [] }])
    .on('mcp_servers_request', () => ok({ servers: [] }))
    .on('list_inbox_items', () => inboxItems)
    .on('gleanwire_request', ({ args }) => (args.path.startsWith('/app/gleanwire/items') ? ok({ items: feedItems, counts: { unseen: 1 } }) : ok({ ok: true })))
    .on('gleanwire_stream', () => new Promise(() => {}))
    .on('share_vaultry_file', ({ id }) => ({ ...file, id, is_public: true, share_url: `https://share.example/${id}` }));
  return bridge;
}

const panel = (name, selector) => async (page) => {
  await page.evaluate((n) => window.switchPanel(n), name);
  if (selector) await page.waitForSelector(selector, { timeout: 5000 }).catch(() => {});
};
const click = (selector) => (page) => page.click(selector);
const escape = (page) => page.keyboard.press('Escape');

const call = (fn, ...args) => (page) => page.evaluate(([f, a]) => window[f](...a), [fn, args]);
const closeOverlays = (page) => page.evaluate(() => {
  for (const el of document.querySelectorAll('.quick-overlay:not(.hidden)')) {
    if (el.style.display === 'flex') el.style.display = 'none';
    else el.classList.add('hidden');
  }
});

export const A11Y_STATES = [
  { name: 'chat', reach: panel('quickChat', '#qc-history-list .qc-history-item') },
  { name: 'history sort menu', reach: click('#qc-sort-btn'), leave: click('#qc-sort-btn') },
  { name: 'history entry menu', reach: click('#qc-history-list .qc-history-item .qc-history-menu'), leave: escape },
  { name: 'chat with a conversation', reach: click('#qc-history-list .qc-history-item .qc-history-title') },
  {
    name: 'mention menu',
    reach: async (page) => {
      await page.click('#qc-input');
      await page.keyboard.type('see @');
      await page.waitForSelector('#qc-mention-list .qc-mention-item');
      await page.keyboard.press('ArrowDown');
    },
    leave: escape,
  },
  { name: 'model menu', reach: click('#qc-model-btn'), leave: click('#qc-model-btn') },
  { name: 'templates menu', reach: click('#qc-tmpl-btn'), leave: click('#qc-tmpl-btn') },
  { name: 'MCP menu', reach: click('#qc-mcp-btn'), leave: click('#qc-mcp-btn') },
  { name: 'projects', reach: panel('projects') },
  { name: 'project dialog', reach: call('projectsOpenNewDialog'), leave: click('.prj-dialog [data-close]') },
  { name: 'tasks', reach: panel('tasks', '.task-card') },
  { name: 'task filter open', reach: click('#tasks-filter-priority .task-picker-trigger'), leave: escape },
  { name: 'task editor', reach: async (page) => { await page.click('.task-card[data-task-id="t1"] .task-card-title'); await page.waitForSelector('#tasks-edit-tags-input'); }, leave: click('.task-modal-close') },
  { name: 'new task editor', reach: async (page) => { await call('tasksOpenEditor')(page); await page.waitForSelector('#tasks-edit-title'); }, leave: click('.task-modal-close') },
  { name: 'runbooks', reach: panel('runbooks', '[data-rbk-open]') },
  { name: 'runbook editor', reach: click('[data-rbk-action="new"]'), leave: click('[data-rbk-dialog-cancel]') },
  { name: 'runbook detail', reach: click('.rbk-tile[data-rbk-open="rb1"]') },
  { name: 'pages', reach: panel('pages', '#pg-list [data-pg-open]') },
  { name: 'page editor', reach: click('#pg-list [data-pg-open]') },
  { name: 'stash', reach: panel('stash', '[data-st-open]') },
  { name: 'stash item', reach: click('[data-st-open="s1"]') },
  { name: 'agents', reach: panel('agents', '.agent-row') },
  { name: 'agent inbox', reach: panel('inbox') },
  { name: 'email inboxes', reach: panel('mailboxes', '[data-mbx-card]') },
  { name: 'feed', reach: panel('gleanwire', '.cv-row') },
  { name: 'feed confirmation', reach: click('[data-cv-archive-all]'), leave: click('#modal-confirm .btn-secondary') },
  { name: 'files', reach: panel('files', '.vaultry-row') },
  { name: 'project picker', reach: async (page) => { await page.click('[data-vaultry-project="f1"]'); await page.waitForSelector('.prj-pop-row'); }, leave: escape },
  { name: 'file share dialog', reach: click('[data-vaultry-share="f1"]'), leave: click('#modal-vaultry-share .quick-overlay-close') },
  { name: 'upload', reach: panel('upload') },
  { name: 'watched folders', reach: panel('watched') },
  { name: 'connect apps', reach: panel('connectApps', '.toolkit-card') },
  { name: 'shortcuts', reach: panel('shortcuts') },
  { name: 'settings', reach: call('showSettings') },
  { name: 'search', reach: call('showOmnisearch'), leave: escape },
  { name: 'search results', reach: async (page) => { await call('showOmnisearch')(page); await page.fill('#omnisearch-input', 'zz'); await page.waitForTimeout(600); }, leave: escape },
  { name: 'quick task', reach: call('showQuickInvoke'), leave: escape },
].filter((s) => !s.skip);
