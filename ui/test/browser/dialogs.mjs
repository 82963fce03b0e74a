// Dialogs by keyboard: each one is named, takes the focus in, keeps Tab
// inside, closes on Escape through its own close path and gives the focus
// back to what opened it; menus close on Escape before the dialog under them.
import { test, assert, until, standardBridge, signedInRecord, appShown } from './support/fixtures.mjs';
import { task, openTaskBoard } from './support/task-board.mjs';

// What the page says about the topmost dialog and the focus.
function dialogState(page) {
  return page.evaluate(() => {
    const boxes = [...document.querySelectorAll('[aria-modal="true"]')].filter((el) => el.checkVisibility());
    const box = boxes[boxes.length - 1] || null;
    const labelId = box?.getAttribute('aria-labelledby');
    const active = document.activeElement;
    return {
      open: boxes.length,
      role: box?.getAttribute('role') ?? null,
      name: box ? (box.getAttribute('aria-label') || document.getElementById(labelId)?.textContent.trim() || '') : null,
      focusInside: Boolean(box && box.contains(active)),
      focus: active?.id || active?.getAttribute('aria-label') || active?.textContent.trim().slice(0, 30) || active?.tagName,
    };
  });
}

async function focusAndPress(page, selector, key = 'Enter') {
  await page.focus(selector);
  await page.keyboard.press(key);
}

// Opens a dialog from its control by Enter and checks it is a named dialog
// holding the focus; gives back what the page then says about it.
async function openByKeyboard(page, opener, overlay, name) {
  await focusAndPress(page, opener);
  await page.waitForSelector(overlay);
  await until(async () => (await dialogState(page)).focusInside, 'focus inside');
  const state = await dialogState(page);
  assert.equal(state.role, 'dialog');
  assert.equal(state.name, name);
  return state;
}

const focusedMatches = (page, selector) => page.evaluate((s) => Boolean(document.activeElement?.matches(s)), selector);

// Opened from a control on the task board by Enter; [what opens it, the
// dialog that should appear, its name, the control focus should start on].
const BOARD_DIALOGS = [
  ['button[aria-label="Task settings"]', '#tasks-settings-overlay', 'Task Settings', '#tasks-set-show-project'],
  ['button[aria-label="Export tasks"]', '#tasks-export-overlay', 'Export Tasks', '.tasks-export-status'],
  ['.task-new-btn', '#tasks-modal-overlay', 'New Task', '#tasks-edit-title'],
];

for (const [opener, overlay, name, first] of BOARD_DIALOGS) {
  test(`"${name}": named, focus in, Tab kept inside, Escape closes and focus goes back`, async ({ open, page }) => {
    await openTaskBoard(open, page, [task('A', 'todo', 1)]);
    const state = await openByKeyboard(page, opener, overlay, name);
    assert.ok(await focusedMatches(page, first), `focus starts on ${first}, not ${state.focus}`);

    // Round and round, forwards and back: never onto the page beneath.
    for (const key of [...Array(40).fill('Tab'), ...Array(40).fill('Shift+Tab')]) {
      await page.keyboard.press(key);
      assert.ok((await dialogState(page)).focusInside, `${key} left the dialog`);
    }

    await page.keyboard.press('Escape');
    await until(async () => (await page.$(overlay)) === null || !(await page.isVisible(overlay)), 'closed');
    assert.ok(await focusedMatches(page, opener), 'focus back on the opener');
  });
}

test('a confirmation from a dialog that closes first: an alertdialog on Cancel; Escape gives focus back to what opened that dialog', async ({ open, page }) => {
  await openTaskBoard(open, page, [task('A', 'todo', 1)]);
  await focusAndPress(page, 'button[aria-label="Task settings"]');
  await page.waitForSelector('#tasks-settings-overlay');
  await focusAndPress(page, '#tasks-settings-overlay .task-danger-zone .task-btn-danger');
  await page.waitForSelector('#modal-confirm:not(.hidden)');
  await until(async () => (await dialogState(page)).role === 'alertdialog', 'the question');
  const state = await dialogState(page);
  assert.equal(state.name, 'Clear tasks?');
  assert.equal(state.focus, 'Cancel');
  assert.equal(await page.getAttribute('#modal-confirm .quick-overlay-panel', 'aria-describedby'), 'modal-confirm-msg');

  await page.keyboard.press('Escape');
  await page.waitForSelector('#modal-confirm.hidden', { state: 'attached' });
  assert.equal((await dialogState(page)).open, 0);
  assert.ok(await focusedMatches(page, 'button[aria-label="Task settings"]'), 'focus back on the board, not lost');
});

test('Escape on an edited task asks first; Escape on the question keeps editing', async ({ open, page }) => {
  await openTaskBoard(open, page, [task('A', 'todo', 1)]);
  await focusAndPress(page, '.task-new-btn');
  await page.waitForSelector('#tasks-edit-title');
  await until(() => focusedMatches(page, '#tasks-edit-title'), 'the title field');
  await page.keyboard.type('Half a thought');

  await page.keyboard.press('Escape');
  await page.waitForSelector('#tasks-unsaved-overlay');
  let state = await dialogState(page);
  assert.equal(state.role, 'alertdialog');
  assert.equal(state.name, 'Discard unsaved changes?');
  assert.equal(state.focus, 'tasks-unsaved-keep');

  await page.keyboard.press('Escape');
  await until(async () => (await page.$('#tasks-unsaved-overlay')) === null, 'the question answered');
  assert.equal(await page.inputValue('#tasks-edit-title'), 'Half a thought');
  assert.ok(await focusedMatches(page, '#tasks-edit-title'), 'focus back in the editor');

  await page.keyboard.press('Escape');
  await page.waitForSelector('#tasks-unsaved-overlay');
  await page.click('#tasks-unsaved-discard');
  await until(async () => (await page.$('#tasks-modal-overlay')) === null, 'the editor closed');
  assert.ok(await focusedMatches(page, '.task-new-btn'));
});

test('a picker in the editor closes on Escape before the editor, and focus goes back to its trigger', async ({ open, page }) => {
  await openTaskBoard(open, page, [task('A', 'todo', 1)]);
  await focusAndPress(page, '.task-new-btn');
  await page.waitForSelector('#tasks-edit-priority');
  const trigger = '#tasks-edit-priority .task-picker-trigger, #tasks-edit-priority button';
  await focusAndPress(page, trigger);
  await page.waitForSelector('#tasks-edit-priority.open');
  await page.keyboard.press('Escape');
  await page.waitForSelector('#tasks-edit-priority:not(.open)');
  assert.ok(await page.isVisible('#tasks-modal-overlay'), 'the editor stays');
  assert.ok((await dialogState(page)).focusInside);
  await page.keyboard.press('Escape');
  await until(async () => (await page.$('#tasks-modal-overlay')) === null, 'the editor closed');
});

test('the confirm dialog and the chat\'s menus: Escape closes each and focus goes back', async ({ open, page }) => {
  const bridge = standardBridge({ stored: signedInRecord() });
  await open(bridge);
  await appShown(page);
  // The confirm dialog on its own, opened from the composer.
  await page.focus('#qc-input');
  await page.evaluate(() => window.openGenericConfirm('Sign Out?', 'Are you sure you want to sign out?', () => {}));
  await until(async () => (await dialogState(page)).focusInside, 'focus inside');
  const state = await dialogState(page);
  assert.deepEqual([state.role, state.name, state.focus], ['alertdialog', 'Sign Out?', 'Cancel']);
  await page.keyboard.press('Escape');
  await page.waitForSelector('#modal-confirm.hidden', { state: 'attached' });
  assert.ok(await focusedMatches(page, '#qc-input'));

  // Menus and pop-overs close on Escape and leave focus on their button.
  for (const [button, menu] of [
    ['#qc-model-btn', '#qc-model-menu'], ['#qc-tmpl-btn', '#qc-tmpl-menu'], ['#qc-mcp-btn', '#qc-mcp-menu'],
    ['#qc-sort-btn', '#qc-sort-menu'], ['#qc-fontsize-btn', '.qc-fontsize-panel'],
  ]) {
    await focusAndPress(page, button);
    await until(() => page.isVisible(menu), `${menu} open`);
    await page.keyboard.press('Escape');
    await until(async () => !(await page.isVisible(menu)), `${menu} closed by Escape`);
    assert.ok(await focusedMatches(page, button), `focus back on ${button}`);
  }
});

// Dialogs of other panels, each kind of frame once: [panel, what the service
// answers, what opens it, the dialog, its name].
const PANEL_DIALOGS = [
  ['projects', (b) => b.on('projects_request', () => ({ status: 200, json: { projects: [], projectWizard: false } })),
    '[data-action="new"]', '#prj-overlay', 'New project'],
  ['agents', (b) => b, '.btn-primary[onclick="openCreateAgentModal()"]', '#modal-create-agent', 'Add Agent'],
  ['mailboxes', (b) => b.on('runbooks_request', () => ({ status: 200, json: { runbooks: [] } })).on('mailboxes_request', ({ args }) => {
    if (args.path === '/app/mailboxes') return { status: 200, json: [{ id: 'm1', email_address: 'triage@mail.example.com', api_key: 'k', message_count: 0, filter_mode: 'off', filter_count: 0, runbook: null }] };
    return { status: 200, json: { events: [], total: 0, email_address: 'triage@mail.example.com' } };
  }), '[data-mbx-activity="m1"]', '#mbx-logs-overlay', 'Inbox activity'],
  ['runbooks', (b) => b.on('runbooks_request', ({ args }) => (args.path === '/app/runbooks'
    ? { status: 200, json: { runbooks: [] } } : { status: 200, json: {} })), '[data-rbk-action="new"]', '#rbk-overlay', 'New runbook'],
];

for (const [panel, serve, opener, overlay, name] of PANEL_DIALOGS) {
  test(`${panel}: "${name}" is named, takes focus, and Escape gives it back`, async ({ open, page }) => {
    const bridge = serve(standardBridge({ stored: signedInRecord() }));
    await open(bridge);
    await appShown(page);
    await page.evaluate((p) => window.switchPanel(p), panel);
    await page.waitForSelector(opener);
    await openByKeyboard(page, opener, overlay, name);
    await page.keyboard.press('Shift+Tab');
    assert.ok((await dialogState(page)).focusInside, 'Shift+Tab stays inside');
    await page.keyboard.press('Escape');
    await until(async () => (await page.$(overlay)) === null || !(await page.isVisible(overlay)), 'closed');
    assert.ok(await focusedMatches(page, opener), 'focus back on the opener');
  });
}

test('every overlay of the page skeleton: a named dialog that Escape closes through its own ✕', async ({ open, page }) => {
  const bridge = standardBridge({ stored: signedInRecord() });
  await open(bridge);
  await appShown(page);
  const overlays = await page.evaluate(() => [...document.querySelectorAll('body > .quick-overlay[id]')]
    .map((el) => el.id).filter((id) => id !== 'quick-invoke-overlay' && id !== 'omnisearch-overlay'));
  assert.ok(overlays.length >= 14, `only ${overlays.length} overlays found`);
  for (const id of overlays) {
    await page.focus('#qc-input');
    // Shown the way its feature shows it: the class, or the display style.
    await page.evaluate((i) => {
      const el = document.getElementById(i);
      if (el.classList.contains('hidden')) el.classList.remove('hidden');
      else el.style.display = 'flex';
    }, id);
    await until(async () => (await dialogState(page)).focusInside, `${id}: focus inside`);
    const state = await dialogState(page);
    assert.ok(state.name, `${id}: no name`);
    assert.ok(['dialog', 'alertdialog'].includes(state.role), `${id}: role ${state.role}`);
    await page.keyboard.press('Escape');
    await until(async () => (await dialogState(page)).open === 0, `${id}: closed by Escape`);
    assert.ok(await focusedMatches(page, '#qc-input'), `${id}: focus back on the composer`);
  }
});
