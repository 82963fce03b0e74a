// Hidden means hidden: on every panel, and with the dialogs the page opens,
// nothing that carries the `hidden` attribute or class has a box on screen
// (where it would still take clicks). The fixture checks the state every
// other test ends in; this walk covers every panel and the common dialogs.
import { test, assert, standardBridge, signedInRecord, appShown, settle, hiddenButShown } from './support/fixtures.mjs';
import { task, openTaskBoard, quietEditorRoutes } from './support/task-board.mjs';

const PANELS = [
  'quickChat', 'agents', 'inbox', 'files', 'upload', 'watched', 'gleanwire', 'computer', 'connectApps', 'mcpServers',
  'pages', 'runbooks', 'settings', 'shortcuts', 'tasks', 'mailboxes', 'projects', 'stash',
];

test('no panel shows anything marked hidden', async ({ open }) => {
  const bridge = standardBridge({ stored: signedInRecord() })
    .on('list_composio_toolkits', () => [])
    .on('list_vaultry_files', () => ({ files: [] }));
  const page = await open(bridge);
  await appShown(page);
  const found = {};
  for (const name of PANELS) {
    await page.evaluate((n) => window.switchPanel(n), name);
    await settle(250);
    const shown = await hiddenButShown(page);
    if (shown.length) found[name] = shown;
  }
  await page.evaluate(() => window.showOmnisearch());
  await settle();
  const shown = await hiddenButShown(page);
  if (shown.length) found.omnisearch = shown;
  assert.deepEqual(found, {});
});

test('the task editor shows nothing marked hidden, with Markdown rendered or not', async ({ open, page }) => {
  await openTaskBoard(open, page, [task('A', 'todo', 1, { description: 'Some *words*', assignee_builtin: true })], quietEditorRoutes('A'));
  await page.click('.task-card[data-task-id="A"]');
  await page.waitForSelector('#tasks-edit-desc');
  await settle();
  assert.deepEqual(await hiddenButShown(page), []);
  await page.click('#tasks-desc-md-toggle');
  assert.deepEqual(await hiddenButShown(page), []);
  await page.click('#tasks-model-btn');
  await settle();
  assert.deepEqual(await hiddenButShown(page), []);
});
