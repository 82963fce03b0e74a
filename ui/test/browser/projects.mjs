// Projects against a scripted service: the assign picker other panels use,
// and one project's dashboard with its remove, add and delete.
import {
  test, assert, standardBridge, signedInRecord, appShown, until, settle, toastTexts,
} from './support/fixtures.mjs';

const PROJECTS = [
  { id: 'p1', name: 'Website', color: '#3b82f6', counts: { task: 2, page: 1 } },
  { id: 'p2', name: 'Reading <list>', color: '', counts: {} },
];
const projectCalls = (bridge, method) => bridge.callsOf('projects_request').map((c) => c.args.args).filter((a) => !method || a.method === method);

// A trigger button placed where a panel would have it; the picker's answer
// lands in window.__picked.
async function placeTrigger(page, { top }) {
  await page.evaluate((t) => {
    document.body.insertAdjacentHTML('beforeend', `<button id="trigger" style="position:fixed;top:${t}px;left:600px;width:90px;height:24px">Project</button>`);
    window.__picked = [];
    document.getElementById('trigger').addEventListener('click', (e) => {
      window.projectsAssignPicker(e, 'task', 't-7', 'p1', (project) => window.__picked.push(project));
    });
  }, top);
}

test('assigning an item through the picker: choose, remove, create; placed above near the bottom', async ({ open }) => {
  let created = 0;
  let failedOnce = false;
  const bridge = standardBridge({ stored: signedInRecord() }).on('projects_request', ({ args }) => {
    if (args.method === 'GET') return { status: 200, json: { projects: PROJECTS } };
    if (args.path === '/app/projects') return { status: 200, json: { project: { id: `new-${++created}`, name: args.body.name } } };
    if (args.path === '/app/projects/assign') {
      if (args.body.projectId === 'p2' && !failedOnce) {
        failedOnce = true;
        return { status: 500, json: { error: 'busy' } };
      }
      return { status: 200, json: { project: args.body.projectId ? { id: args.body.projectId, name: 'X' } : null } };
    }
    return { status: 404, json: {} };
  });
  const page = await open(bridge);
  await appShown(page);
  await placeTrigger(page, { top: 100 });
  await page.click('#trigger');
  await page.waitForSelector('.prj-pop [data-pop-project="p2"]');
  assert.deepEqual(await page.$$eval('.prj-pop .prj-pop-name', (els) => els.map((e) => e.textContent)), ['Website', 'Reading <list>']);
  assert.equal(await page.locator('[data-pop-project="p1"] .prj-pop-check').count(), 1, 'the current project is checked');
  const pop = await page.$eval('.prj-pop', (el) => el.getBoundingClientRect().toJSON());
  const trig = await page.$eval('#trigger', (el) => el.getBoundingClientRect().toJSON());
  assert.equal(Math.round(pop.top), Math.round(trig.bottom + 4));
  assert.equal(Math.round(pop.right), Math.round(trig.right));

  // A failure reports inside the pop-over.
  await page.click('[data-pop-project="p2"]');
  await page.waitForSelector('.prj-pop-error');
  assert.equal(await page.textContent('.prj-pop'), 'Could not update project.');
  await page.mouse.click(20, 600);
  assert.equal(await page.locator('.prj-pop').count(), 0, 'a mousedown outside closes it');

  await page.click('#trigger');
  await page.click('[data-pop-project="p2"]');
  await until(async () => (await page.evaluate(() => window.__picked.length)) === 1, 'the callback');
  assert.deepEqual(projectCalls(bridge, 'POST').at(-1), { method: 'POST', path: '/app/projects/assign', body: { itemType: 'task', itemId: 't-7', projectId: 'p2' } });
  assert.equal(await page.locator('.prj-pop').count(), 0);

  await page.click('#trigger');
  await page.click('[data-pop-remove]');
  await until(async () => (await page.evaluate(() => window.__picked.length)) === 2, 'the removal');
  assert.deepEqual(projectCalls(bridge, 'POST').at(-1).body, { itemType: 'task', itemId: 't-7', projectId: null });
  assert.deepEqual(await page.evaluate(() => window.__picked), [{ id: 'p2', name: 'X' }, null]);

  // A new project: an empty name keeps the focus; Enter creates and assigns.
  await page.click('#trigger');
  await page.click('[data-pop-new]');
  await page.keyboard.press('Enter');
  assert.equal(await page.evaluate(() => document.activeElement.getAttribute('data-pop-name') !== null), true);
  await page.keyboard.type('Garden');
  await page.keyboard.press('Enter');
  await until(async () => (await page.evaluate(() => window.__picked.length)) === 3, 'the new project');
  assert.deepEqual(projectCalls(bridge, 'POST').slice(-2).map((a) => a.body), [{ name: 'Garden' }, { itemType: 'task', itemId: 't-7', projectId: 'new-1' }]);

  // Near the bottom of the window it opens above its trigger; Escape closes it.
  await page.evaluate(() => document.getElementById('trigger').remove());
  await placeTrigger(page, { top: 700 });
  await page.click('#trigger');
  await page.waitForSelector('.prj-pop [data-pop-project="p2"]');
  const low = await page.$eval('.prj-pop', (el) => el.getBoundingClientRect().toJSON());
  assert.ok(low.bottom <= 700 - 4 + 0.5, `pop-over bottom ${low.bottom} above the trigger`);
  await page.keyboard.press('Escape');
  assert.equal(await page.locator('.prj-pop').count(), 0);
});

test('a dashboard: the × takes an item out at once, the add dialog lists only what is not in, delete sends the kinds', async ({ open }) => {
  const dashboard = {
    project: { id: 'p1', name: 'Website', description: 'Line one\nLine two', color: '', counts: { task: 2, page: 0, file: 1, chat: 0 } },
    sections: {
      tasks: { items: [{ id: 't1', title: 'Copy', status: 'todo' }, { id: 't2', title: 'Design', status: 'done' }], total: 7 },
      stash: { items: [{ id: 's1', title: 'Article', site_name: 'example.com' }], total: 1 },
    },
  };
  const bridge = standardBridge({ stored: signedInRecord() })
    .on('projects_request', ({ args }) => {
      if (args.method === 'GET' && args.path === '/app/projects') return { status: 200, json: { projects: PROJECTS, projectWizard: false } };
      if (args.method === 'GET') return { status: 200, json: dashboard };
      if (args.method === 'DELETE' && args.path === '/app/projects/p1') return { status: 200, json: { skipped: { tasks: ['t9', 't8'] } } };
      return { status: 200, json: { ok: true } };
    })
    .on('tasks_request', () => ({ status: 200, json: { tasks: [
      { id: 't1', title: 'Copy', project: { id: 'p1', name: 'Website' } },
      { id: 't3', title: 'Launch plan', project: { id: 'p2', name: 'Reading' } },
      { id: 't4', title: 'Budget' },
    ] } }))
    .on('stash_request', ({ args }) => ({ status: 200, json: { item: { id: 's2', url: args.body.url, title: 'Saved link', tags: [], projects: [] } } }));
  const page = await open(bridge);
  await appShown(page);
  await page.evaluate(() => window.switchPanel('projects'));
  await page.waitForSelector('.prj-card');
  assert.equal(await page.textContent('.prj-count'), '2 projects');
  assert.equal(await page.locator('[data-action="wizard"]').count(), 0);
  await page.click('.prj-card[data-open="p1"]');
  await page.waitForSelector('[data-section="tasks"] .prj-row');
  assert.equal(await page.textContent('[data-section="tasks"] .prj-pill'), '7');
  assert.equal(await page.textContent('[data-section="tasks"] .prj-more'), '+5 more');
  assert.equal(await page.textContent('[data-section="pages"] .prj-nothing'), 'Nothing here yet.');
  assert.equal(await page.locator('[data-section="chats"] [data-open-section]').count(), 0, 'chats have no "view all"');

  const before = await page.evaluate(() => {
    window.__untouched = document.querySelector('[data-section="pages"]').firstChild;
    return document.querySelectorAll('[data-section="tasks"] .prj-row').length;
  });
  await page.hover('[data-open-item="t1"]');
  await page.click('[data-remove="t1"]');
  assert.equal(await page.locator('[data-section="tasks"] .prj-row').count(), before - 1);
  assert.equal(await page.textContent('[data-section="tasks"] .prj-pill'), '6');
  assert.equal(await page.evaluate(() => document.querySelector('[data-section="pages"]').firstChild === window.__untouched), true, 'only the changed section is redrawn');
  await until(async () => projectCalls(bridge, 'POST').length === 1, 'the unassign');
  assert.deepEqual(projectCalls(bridge, 'POST')[0], { method: 'POST', path: '/app/projects/assign', body: { itemType: 'task', itemId: 't1', projectId: null } });
  await page.click('[data-remove="s1"]');
  await until(async () => projectCalls(bridge, 'DELETE').length === 1, 'the stash item out');
  assert.equal(projectCalls(bridge, 'DELETE')[0].path, '/app/projects/p1/stash/s1');

  await page.click('[data-add="tasks"]');
  await page.waitForSelector('.prj-add-row');
  assert.deepEqual(await page.$$eval('.prj-add-label', (els) => els.map((e) => e.textContent)), ['Launch plan', 'Budget']);
  assert.deepEqual(await page.$$eval('.prj-add-note', (els) => els.map((e) => e.textContent)), ['in Reading']);
  await page.fill('[data-add-search]', 'BUD');
  assert.deepEqual(await page.$$eval('.prj-add-label', (els) => els.map((e) => e.textContent)), ['Budget']);
  await page.click('.prj-add-row');
  await page.waitForSelector('.prj-add-list .prj-nothing');
  assert.deepEqual(projectCalls(bridge, 'POST').at(-1).body, { itemType: 'task', itemId: 't4', projectId: 'p1' });
  assert.equal(await page.textContent('[data-section="tasks"] .prj-row .prj-row-label'), 'Budget');
  await page.click('.prj-overlay .bf-modal-actions [data-close]');

  // A link stashed from the add dialog goes into the stash with the project, and into the section.
  await page.click('[data-add="stash"]');
  await page.fill('[data-stash-link]', 'https://example.com/new');
  await page.click('[data-stash-go]');
  await until(async () => (await page.$$eval('[data-section="stash"] .prj-row-label', (els) => els.map((e) => e.textContent))).includes('Saved link'), 'the stashed link');
  const stashed = bridge.callsOf('stash_request').map((c) => c.args.args).filter((a) => a.method === 'POST');
  assert.deepEqual(stashed.map((a) => [a.path, a.body.url, a.body.projectId]), [['/app/stash', 'https://example.com/new', 'p1']]);
  await page.click('.prj-overlay .bf-modal-actions [data-close]');

  await page.click('[data-action="delete"]');
  assert.deepEqual(await page.$$eval('[data-kind-box]', (els) => els.map((e) => [e.getAttribute('data-kind-box'), e.disabled])),
    [['task', false], ['file', false], ['page', true], ['chat', true]]);
  await page.check('[data-kind-box="task"]');
  assert.equal(await page.evaluate(() => document.querySelector('[data-all-box]').indeterminate), true);
  await page.uncheck('[data-kind-box="task"]');
  await page.click('[data-delete]');
  await until(async () => (await toastTexts(page)).includes('2 tasks kept — they belong to runbooks.'), 'the kept tasks');
  assert.deepEqual(projectCalls(bridge, 'DELETE').at(-1), { method: 'DELETE', path: '/app/projects/p1', body: { deleteItems: [] } });
  await page.waitForSelector('.prj-card');
});
