// The Files panel and uploads: names shown as text and carried by id, the
// bulk delete that deletes what it announces, the newest list answer, and
// uploads from outside the panels.
import {
  test, assert, standardBridge, signedInRecord, appShown, until, settle, toastTexts, deferred,
} from './support/fixtures.mjs';

const TRICKY = 'John\'s "Q3" <report>.pdf';

function file(id, filename, extra = {}) {
  return {
    id, filename, file_size: 2048, file_size_formatted: '2 KB', mime_type: 'application/pdf',
    created_at: '2026-03-02T09:00:00Z', is_public: false, share_url: null, shared_at: null, ...extra,
  };
}

// A file store in memory behind the file commands.
function filesBridge(files) {
  const store = { files: [...files] };
  const bridge = standardBridge({ stored: signedInRecord() })
    .on('list_vaultry_files', ({ q, limit, offset }) => {
      const matching = store.files.filter((f) => !q || f.filename.includes(q));
      const start = offset || 0;
      return { files: matching.slice(start, limit ? start + limit : undefined), total: matching.length };
    })
    .on('delete_vaultry_file', ({ id }) => { store.files = store.files.filter((f) => f.id !== id); return null; })
    .on('open_vaultry_file', ({ filename }) => ({ action: 'opened', path: `/tmp/corvane/${filename}` }));
  bridge.files = store;
  return bridge;
}

async function openFiles(page) {
  await appShown(page);
  await page.click('.sidebar-item[data-panel="files"]');
  await page.waitForSelector('#vaultry-file-list .vaultry-row');
}

test('a file with quotes, an apostrophe and angle brackets lists, opens and deletes as itself', async ({ open, shot }) => {
  const bridge = filesBridge([file('f-1', TRICKY), file('f-2', 'notes.txt', { mime_type: 'text/plain' })]);
  const page = await open(bridge);
  await openFiles(page);
  const row = page.locator('.vaultry-row', { hasText: 'report' });
  assert.equal(await row.locator('.vaultry-name').textContent(), TRICKY);
  assert.equal(await row.locator('.vaultry-name').getAttribute('title'), TRICKY);
  assert.equal(await page.locator('#vaultry-file-list b, #vaultry-file-list report').count(), 0);
  assert.equal(await page.locator('[onclick*="John"]').count(), 0, 'no name inside an inline script');
  await shot(page, 'files-list-dark');

  await row.locator('.inbox-item-body').click();
  await until(async () => bridge.callsOf('open_vaultry_file').length === 1, 'the open');
  assert.deepEqual(bridge.callsOf('open_vaultry_file')[0].args, { id: 'f-1', filename: TRICKY });

  await row.locator('[data-vaultry-delete]').click();
  assert.equal(await page.locator('#confirm-delete-name').textContent(), TRICKY);
  await page.click('#confirm-delete-btn');
  await until(async () => bridge.callsOf('delete_vaultry_file').length === 1, 'the delete');
  assert.deepEqual(bridge.callsOf('delete_vaultry_file')[0].args, { id: 'f-1' });
  await page.waitForFunction(() => document.querySelectorAll('.vaultry-row').length === 1);
  assert.ok((await toastTexts(page)).includes(`Deleted ${TRICKY}`));
  assert.equal(await page.evaluate(() => getComputedStyle(document.getElementById('confirm-delete-overlay')).display), 'none');
});

test('an executable-looking file is only revealed, with the warning', async ({ open }) => {
  const bridge = filesBridge([file('f-9', 'setup.exe', { mime_type: 'application/x-msdownload' })])
    .on('open_vaultry_file', () => ({ action: 'revealed', path: '/tmp/corvane/setup.exe' }));
  const page = await open(bridge);
  await openFiles(page);
  await page.click('.vaultry-row .inbox-item-icon');
  await until(async () => (await toastTexts(page)).some((t) => t.startsWith('setup.exe can run code')), 'the warning');
});

test('with a project filter the bulk delete is not offered; without it, it deletes what it announces', async ({ open }) => {
  const bridge = filesBridge([file('a', 'q3-a.pdf'), file('b', 'q3-b.pdf'), file('c', 'other.pdf')])
    .on('bulk_delete_vaultry_files_matching', () => 2);
  const page = await open(bridge);
  await openFiles(page);
  await page.fill('#vaultry-search-input', 'q3');
  await page.waitForFunction(() => document.querySelector('.vaultry-count')?.textContent === '2 results (filtered)');
  assert.equal(await page.locator('.vaultry-delete-matching').textContent(), ' Delete all 2 matching');

  // The same search inside a project: the service's bulk delete cannot be
  // limited to the project, so the action is gone.
  await page.evaluate(() => window.filesFilterByProject('p-1'));
  await page.evaluate(() => window.loadVaultryFiles());
  await until(async () => bridge.callsOf('list_vaultry_files').at(-1).args.projectId === 'p-1', 'the project load');
  await settle();
  assert.equal(await page.locator('.vaultry-delete-matching').count(), 0);
  await page.evaluate(() => window.deleteVaultryMatching());
  assert.equal(await page.evaluate(() => getComputedStyle(document.getElementById('confirm-delete-overlay')).display), 'none');

  await page.evaluate(() => window.handleVaultryProjectFilter(''));
  await page.waitForSelector('.vaultry-delete-matching');
  await page.click('.vaultry-delete-matching');
  assert.equal(await page.locator('#confirm-delete-name').textContent(), '2 files matching name contains "q3"');
  assert.equal(await page.locator('#confirm-delete-btn').textContent(), 'Delete 2 files');
  await page.click('#confirm-delete-btn');
  await until(async () => bridge.callsOf('bulk_delete_vaultry_files_matching').length === 1, 'the bulk delete');
  assert.deepEqual(bridge.callsOf('bulk_delete_vaultry_files_matching')[0].args, { q: 'q3', fileType: null, dateFrom: null, dateTo: null });
  await until(async () => (await toastTexts(page)).includes('Deleted 2 files'), 'the toast');
});

test('overlapping loads show the answer to the newest filter', async ({ open }) => {
  const held = deferred();
  const bridge = filesBridge([file('a', 'alpha.pdf'), file('b', 'beta.pdf')]);
  const answer = bridge.handlers.get('list_vaultry_files');
  bridge.on('list_vaultry_files', async (args) => {
    if (args.fileType === 'documents') {
      await held.promise; // the older request answers last
      return { files: [file('old', 'stale-answer.pdf')], total: 1 };
    }
    return answer(args);
  });
  const page = await open(bridge);
  await openFiles(page);
  await page.selectOption('#vaultry-type-filter', 'documents');
  await until(async () => bridge.callsOf('list_vaultry_files').some((c) => c.args.fileType === 'documents'), 'the type load');
  await page.selectOption('#vaultry-type-filter', 'images');
  await until(async () => bridge.callsOf('list_vaultry_files').some((c) => c.args.fileType === 'images'), 'the newer load');
  await settle();
  held.resolve();
  await settle(300);
  const names = await page.$$eval('.vaultry-name', (els) => els.map((e) => e.textContent));
  assert.deepEqual(names, ['alpha.pdf', 'beta.pdf']);
});

test('a share toggle rewrites only its own row', async ({ open }) => {
  const files = Array.from({ length: 20 }, (_, i) => file(`f${i}`, `file-${i}.pdf`));
  const bridge = filesBridge(files)
    .on('share_vaultry_file', ({ id }) => ({ ...files.find((f) => f.id === id), is_public: true, share_url: `https://share.example/${id}` }));
  const page = await open(bridge);
  await openFiles(page);
  await page.evaluate(() => {
    window.__mutations = 0;
    new MutationObserver((records) => { window.__mutations += records.reduce((n, r) => n + r.addedNodes.length + r.removedNodes.length, 0); })
      .observe(document.querySelector('.vaultry-rows'), { childList: true });
  });
  await page.click('.vaultry-row[data-key="f3"] [data-vaultry-share]');
  await page.waitForSelector('#modal-vaultry-share:not(.hidden)');
  assert.equal(await page.inputValue('#modal-vaultry-share-url'), 'https://share.example/f3');
  assert.equal(await page.evaluate(() => window.__mutations), 2, `one row out, one row in: ${await page.evaluate(() => window.__mutations)}`);
  assert.equal(await page.locator('.vaultry-row[data-key="f3"] .bi-share-fill').count(), 1);
});

test('an upload link asks first and lists what it would upload; a drop uploads only on the Upload panel', async ({ open }) => {
  const bridge = filesBridge([]).on('upload_to_vaultry', ({ paths }) => ({ ok: true, uploaded: paths.map((p) => ({ id: p, filename: p })), failed: [] }));
  const page = await open(bridge);
  await appShown(page);
  const paths = Array.from({ length: 12 }, (_, i) => `/home/ada/f${i}.txt`);
  await bridge.emit('bf-vaultry-deep-link', [`corvane://vaultry/upload?paths=${encodeURIComponent(paths.join('|'))}`]);
  await page.waitForSelector('#modal-confirm:not(.hidden)');
  assert.equal(await page.textContent('#modal-confirm-title'), 'Upload to Files?');
  const msg = await page.textContent('#modal-confirm-msg');
  assert.ok(msg.startsWith('Something requested that these 12 files be uploaded'));
  assert.equal(msg.split('\n').filter((l) => l.startsWith('• ')).length, 10);
  assert.ok(msg.includes('…and 2 more'));
  assert.equal(bridge.callsOf('upload_to_vaultry').length, 0);
  await page.click('#modal-confirm-btn');
  await until(async () => bridge.callsOf('upload_to_vaultry').length === 1, 'the confirmed upload');
  assert.deepEqual(bridge.callsOf('upload_to_vaultry')[0].args.paths, paths);

  // A drop while another panel is shown uploads nothing.
  await page.click('.sidebar-item[data-panel="watched"]');
  await bridge.emit('file-drop', { paths: ['/home/ada/dropped.pdf'] });
  await settle();
  assert.equal(bridge.callsOf('upload_to_vaultry').length, 1);
  await page.click('.sidebar-item[data-panel="upload"]');
  await bridge.emit('file-drop', { paths: ['/home/ada/dropped.pdf'] });
  await until(async () => bridge.callsOf('upload_to_vaultry').length === 2, 'the drop upload');
  // The user's own upload moves on to the Files panel.
  await page.waitForSelector('#vaultry-file-list');
});

test('an automatic upload does not take the user away from the panel they work in', async ({ open }) => {
  const bridge = filesBridge([]).on('upload_to_vaultry', () => ({ ok: true, uploaded: [{ id: 'x' }], failed: [] }));
  const page = await open(bridge);
  await appShown(page);
  await page.click('.sidebar-item[data-panel="watched"]');
  await bridge.emit('folder-watcher-file-detected', { path: '/home/ada/Drop/new.png', filename: 'new.png' });
  await until(async () => bridge.callsOf('upload_to_vaultry').length === 1, 'the automatic upload');
  await settle();
  assert.equal(await page.locator('.watched-panel').count(), 1);
  assert.ok((await toastTexts(page)).includes('Auto-uploading new.png…'));
});

test('watched folders: add through the folder dialog, list the path as text, remove it', async ({ open }) => {
  const folder = '/home/ada/Drop "box" <O\'Neil>';
  const bridge = filesBridge([])
    .on('plugin:dialog|open', () => folder)
    .on('watch_folder', ({ req }) => `Now watching: ${req.path}`)
    .on('unwatch_folder', ({ path }) => `Stopped watching: ${path}`);
  const page = await open(bridge);
  await appShown(page);
  await page.click('.sidebar-item[data-panel="watched"]');
  await page.waitForSelector('#watched-list .empty-state');
  await page.click('button:has-text("+ Add Folder…")');
  await page.waitForSelector('#watched-list .folder-item');
  assert.deepEqual(bridge.callsOf('plugin:dialog|open')[0].args, { directory: true, multiple: false, title: 'Choose folder to watch' });
  assert.deepEqual(bridge.callsOf('watch_folder')[0].args, { req: { path: folder, recursive: true } });
  assert.equal(await page.textContent('.folder-path'), folder);
  assert.ok((await toastTexts(page)).includes('Folder watching started'));
  await page.click('.folder-item [data-watched-remove]');
  await page.waitForSelector('#watched-list .empty-state');
  assert.deepEqual(bridge.callsOf('unwatch_folder')[0].args, { path: folder });

  bridge.on('watch_folder', ({ req }) => { throw `Already watching: ${req.path}`; });
  await page.click('button:has-text("+ Add Folder…")');
  await until(async () => (await toastTexts(page)).includes(`Could not add folder: Already watching: ${folder}`), 'the failure toast');
  assert.equal(await page.locator('.folder-item').count(), 0);
});
