import { beforeEach, describe, expect, it, vi } from 'vitest';
import { installBridge, flush } from './bridge-double.js';
import {
  candidates, candidateNote, popoverPosition, allBoxState, keptTasksMessage, itemLabel, sectionItem, projectColour,
  withSectionItem, withoutSectionItem, projectCountText,
} from '../../app/projects/logic.js';
import { initialChoices, selectedApps, cardApps, templateIcon, cutDescription, appState } from '../../app/projects/template-logic.js';
import { register } from '../../app/core/registry.js';
import { chatStore } from '../../app/chat/index.js';

// The chat itself is not under test: its store and composer are stand-ins.
vi.mock('../../app/chat/index.js', () => {
  const state = {};
  return {
    chatStore: { get: () => state, set: (p) => Object.assign(state, p) },
    putComposerText: (text) => { state.composer = text; },
    setChatHooks: () => {},
  };
});

import { projectTemplatesProbe, pjtOpenPreflight, closeTemplateDialog } from '../../app/projects/templates.js';

describe('the add dialog lists what is not in the project yet', () => {
  const tasks = [
    { id: 1, title: 'Write report', project: { id: 'p1', name: 'Here' } },
    { id: 2, title: 'Write tests', project: { id: 'p2', name: 'Elsewhere' } },
    { id: 3, title: 'Read mail' },
  ];
  it('hides items in this project, filters by label in any case', () => {
    expect(candidates('task', tasks, 'p1', '').map((t) => t.id)).toEqual([2, 3]);
    expect(candidates('task', tasks, 'p1', '  WRITE ').map((t) => t.id)).toEqual([2]);
    expect(candidateNote('task', tasks[1])).toBe('in Elsewhere');
    expect(candidateNote('task', tasks[2])).toBe('');
  });

  it('a stash item may be in several projects; the note counts them', () => {
    const items = [
      { id: 's1', title: 'A', projects: [{ id: 'p1' }, { id: 'p2' }] },
      { id: 's2', title: 'B', projects: [{ id: 'p2' }, { id: 'p3' }] },
      { id: 's3', title: 'C', projects: [{ id: 'p3' }] },
    ];
    expect(candidates('stash', items, 'p1', '').map((i) => i.id)).toEqual(['s2', 's3']);
    expect(candidateNote('stash', items[1])).toBe('in 2 projects');
    expect(candidateNote('stash', items[2])).toBe('in 1 project');
  });

  it('shows at most 100 rows; files are named by their file name', () => {
    const files = Array.from({ length: 150 }, (_, i) => ({ id: i, filename: `f${i}.txt` }));
    expect(candidates('file', files, 'p1', '')).toHaveLength(100);
    expect(candidates('file', files, 'p1', 'f14').map((f) => f.id)).toEqual([14, 140, 141, 142, 143, 144, 145, 146, 147, 148, 149]);
  });
});

describe('labels and local items', () => {
  it.each([
    ['task', { id: 7 }, '7'],
    ['page', { slug: 'my-page' }, 'my-page'],
    ['page', {}, 'Untitled'],
    ['file', { filename: 'stored.bin' }, 'stored.bin'],
    ['file', {}, 'File'],
    ['stash', { note: 'x'.repeat(70) }, 'x'.repeat(60)],
    ['stash', {}, 'Stashed item'],
    ['chat', {}, 'Chat'],
  ])('%s %o is labelled %j', (type, item, label) => {
    expect(itemLabel(type, item)).toBe(label);
  });

  it('a file added locally keeps its shown and stored names; a chat its activity time', () => {
    expect(sectionItem('file', { id: 1, filename: 'a.pdf', stored_filename: 'x1.pdf', mime_type: 'application/pdf', extra: 1 }))
      .toEqual({ id: 1, original_name: 'a.pdf', filename: 'x1.pdf', mime_type: 'application/pdf', extension: undefined, created_at: undefined });
    expect(sectionItem('chat', { id: 2, title: 'T', last_activity_at: 'x' })).toEqual({ id: 2, title: 'T', origin: 'web', activity_at: 'x' });
  });

  it('sections change locally: added first once, removed with the total never below 0', () => {
    const s = { items: [{ id: 1 }], total: 1 };
    expect(withSectionItem(s, { id: 2 })).toEqual({ items: [{ id: 2 }, { id: 1 }], total: 2 });
    expect(withSectionItem(s, { id: 1 })).toBe(s);
    expect(withoutSectionItem({ items: [{ id: 1 }], total: 0 }, 1)).toEqual({ items: [], total: 0 });
  });

  it.each([
    ['', 'var(--accent)'],
    [null, 'var(--accent)'],
    ['#10b981', '#10b981'],
    ['red; background:url(//evil)', 'var(--accent)'],
    ['rgb(1, 2, 3)', 'rgb(1, 2, 3)'],
  ])('colour %j is drawn as %j', (c, css) => {
    expect(projectColour(c)).toBe(css);
  });

  it('counts and kept tasks read as sentences', () => {
    expect(projectCountText(1)).toBe('1 project');
    expect(projectCountText(0)).toBe('0 projects');
    expect(keptTasksMessage({ skipped: { tasks: ['a'] } })).toBe('1 task kept — they belong to runbooks.');
    expect(keptTasksMessage({ skipped: { tasks: ['a', 'b'] } })).toBe('2 tasks kept — they belong to runbooks.');
    expect(keptTasksMessage({ skipped: { tasks: [] } })).toBeNull();
    expect(keptTasksMessage({})).toBeNull();
  });
});

describe('placing the assign pop-over', () => {
  const win = { width: 1000, height: 700 };
  it.each([
    ['below, right edges aligned', { top: 100, bottom: 120, right: 500 }, { width: 210, height: 120 }, { top: 124, left: 290 }],
    ['above when it does not fit below', { top: 600, bottom: 620, right: 500 }, { width: 210, height: 120 }, { top: 476, left: 290 }],
    ['never above the top', { top: 40, bottom: 60, right: 500 }, { width: 210, height: 680 }, { top: 8, left: 290 }],
    ['kept 8 px from the left', { top: 100, bottom: 120, right: 50 }, { width: 210, height: 120 }, { top: 124, left: 8 }],
    ['kept 8 px from the right', { top: 100, bottom: 120, right: 1200 }, { width: 210, height: 120 }, { top: 124, left: 782 }],
    ['assumed size before it is measured', { top: 100, bottom: 120, right: 500 }, null, { top: 124, left: 290 }],
  ])('%s', (_, trigger, size, at) => {
    expect(popoverPosition(trigger, size, win)).toEqual(at);
  });
});

describe('the delete dialog\'s all box', () => {
  it.each([
    [[{ checked: false }, { checked: false }], { checked: false, indeterminate: false }],
    [[{ checked: true }, { checked: false }], { checked: false, indeterminate: true }],
    [[{ checked: true }, { checked: false, disabled: true }], { checked: true, indeterminate: false }],
    [[{ checked: false, disabled: true }], { checked: false, indeterminate: false }],
  ])('%o', (boxes, state) => {
    expect(allBoxState(boxes)).toEqual(state);
  });
});

describe('template apps', () => {
  const template = {
    required_apps: [{ slug: 'GitHub' }, { slug: 'Linear', missing: true }],
    app_groups: [
      { id: 'chat', label: 'Chat', options: [{ slug: 'slack', missing: true }, { slug: 'Discord' }, { slug: 'teams' }] },
      { id: 'mail', label: 'Mail', options: [{ slug: 'gmail', missing: true }] },
      { id: 'dup', label: 'Again', options: [{ slug: 'github' }] },
    ],
  };

  it('each group starts on its first option that is not missing; all missing gives none', () => {
    expect(initialChoices(template)).toEqual({ chat: 'Discord', dup: 'github' });
  });

  it('a start asks for the required apps not missing, then the choices, lower case, without repeats', () => {
    expect(selectedApps(template, initialChoices(template))).toEqual(['github', 'discord']);
    expect(selectedApps(template, { chat: 'teams' })).toEqual(['github', 'teams']);
  });

  it('a card shows at most six apps: required first, then every option', () => {
    expect(cardApps(template).map((a) => a.slug)).toEqual(['GitHub', 'Linear', 'slack', 'Discord', 'teams', 'gmail']);
  });

  it.each([
    [{ missing: true, alwaysAvailable: true }, 'missing'],
    [{ slug: 'x', alwaysAvailable: true }, 'included'],
    [{ slug: 'GitHub' }, 'connected'],
    [{ slug: 'notion' }, 'connect'],
  ])('%o is %s', (app, state) => {
    expect(appState(app, new Set(['github']))).toBe(state);
  });

  it.each([
    ['bi-rocket', { icon: 'bi-rocket' }],
    ['', { icon: 'bi-easel' }],
    ['🚀', { emoji: '🚀' }],
    ['bi-" onclick="x', { icon: 'bi-easel' }],
  ])('icon %j', (icon, shown) => {
    expect(templateIcon(icon)).toEqual(shown);
  });

  it('the description is cut to 2000 characters', () => {
    expect([...cutDescription('é'.repeat(2500))]).toHaveLength(2000);
  });
});

describe('starting from a template', () => {
  const handedOver = [];
  // What the chat sees: a new chat, the conversation made current, the message sent.
  register({
    name: 'chat-double',
    handlers: {
      quickChatNew: () => chatStore.set({ conversationId: null, agentId: null, agentContext: null, composer: '' }),
      quickChatSend: () => {
        const { conversationId, agentId, agentContext, composer } = chatStore.get();
        handedOver.push({ conversationId, agentId, agentContext, message: composer });
      },
    },
  });
  let bridge;
  let chatFails;

  beforeEach(() => {
    handedOver.length = 0;
    chatFails = 1;
    document.body.innerHTML = '';
    bridge = installBridge({
      project_templates_request: () => ({
        status: 200,
        json: {
          projectWizard: true,
          categories: [{ name: 'Build', templates: [{ id: 'tpl-1', name: 'Water app', starter_prompt: 'x'.repeat(2100), required_apps: [{ slug: 'GitHub' }], app_groups: [] }] }],
        },
      }),
      projects_request: ({ args }) => ({ status: 200, json: { project: { id: `prj-${bridge.callsOf('projects_request').length}`, name: args.body?.name } } }),
      quick_chat_request: () => {
        if (chatFails-- > 0) return { status: 500, json: { error: 'chat is down' } };
        return { status: 200, json: { conversation: { id: 'conv-9', agent_id: 'project-creation' } } };
      },
    });
  });

  const start = async () => {
    document.querySelector('[data-pjt-start]').click();
    for (let i = 0; i < 10; i++) await flush();
  };

  it('a retry after the chat step failed reuses the project created first', async () => {
    await projectTemplatesProbe();
    pjtOpenPreflight(0, 0);
    await start();
    expect(document.getElementById('notif-container').textContent).toContain('chat is down');
    expect(document.querySelector('[data-pjt-start]').disabled).toBe(false);
    expect(document.getElementById('pjt-overlay')).not.toBeNull();

    await start();
    const creates = bridge.callsOf('projects_request').filter((c) => c.args.args.method === 'POST');
    expect(creates).toHaveLength(1);
    expect(creates[0].args.args.body).toEqual({ name: 'Water app', description: 'x'.repeat(2000) });
    expect(bridge.callsOf('projects_request').filter((c) => c.args.args.method === 'PUT')).toHaveLength(0);
    const chats = bridge.callsOf('quick_chat_request').map((c) => c.args.args);
    expect(chats).toHaveLength(2);
    expect(chats[1]).toEqual({
      method: 'POST',
      path: '/app/quick-chat/conversations',
      body: {
        agent_id: 'project-creation',
        agent_context: { projectId: 'prj-1', prefill: { templateId: 'tpl-1', starterPrompt: 'x'.repeat(2100), selectedApps: ['github'] } },
        title: 'Template: Water app',
        surface: 'desktop',
      },
    });
    expect(document.getElementById('pjt-overlay')).toBeNull();
    expect(handedOver).toEqual([{
      conversationId: 'conv-9', agentId: 'project-creation', agentContext: { projectId: 'prj-1' }, message: 'x'.repeat(2100),
    }]);
  });

  it('a changed prompt on the retry updates the project made by the first try', async () => {
    await projectTemplatesProbe();
    pjtOpenPreflight(0, 0);
    await start();
    document.getElementById('pjt-prompt').value = 'Shorter';
    await start();
    const methods = bridge.callsOf('projects_request').map((c) => [c.args.args.method, c.args.args.path, c.args.args.body]);
    expect(methods).toEqual([
      ['POST', '/app/projects', { name: 'Water app', description: 'x'.repeat(2000) }],
      ['PUT', '/app/projects/prj-1', { name: 'Water app', description: 'Shorter' }],
    ]);
    expect(handedOver[0].message).toBe('Shorter');
    closeTemplateDialog();
  });
});
