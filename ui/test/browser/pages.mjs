// The Pages panel on a scripted bridge: the rich editor's text reaching the
// save, saves that fail and are retried on close, out-of-order search
// answers, preview links, pasted images, and the editor in both themes.
import { test, assert, standardBridge, signedInRecord, appShown, until, deferred, T0 } from './support/fixtures.mjs';

const iso = (ms) => new Date(T0 - ms).toISOString();

// A bridge with a small page store behind pages_request; `bridge.saves`
// lists the bodies of every PUT, `bridge.failSaves` makes them fail.
function pagesBridge(pages = []) {
  const bridge = standardBridge({ stored: signedInRecord() });
  const store = new Map(pages.map((p) => [p.id, { slug: '', content: '', content_size: 0, updated_at: iso(60_000), deletable: true, is_global: false, is_public: false, ...p }]));
  bridge.pages = store;
  bridge.saves = [];
  bridge.failSaves = 0;
  bridge.listHook = null;
  let next = 1;
  const summary = (p) => { const { content, ...rest } = p; return rest; };
  bridge.on('theme_request', () => ({ status: 200, json: { advanced_settings: {} } }));
  bridge.on('projects_request', () => ({ status: 200, json: { projects: [] } }));
  bridge.on('pages_request', async ({ args }) => {
    const { method, path, body } = args;
    const url = new URL(path, 'http://x');
    const id = decodeURIComponent(url.pathname.split('/')[3] || '');
    if (method === 'GET' && url.pathname === '/app/pages') {
      if (bridge.listHook) return bridge.listHook(url);
      const list = [...store.values()].map(summary);
      return { status: 200, json: { pages: list, total: list.length } };
    }
    if (method === 'POST' && url.pathname === '/app/pages') {
      const page = { id: `p${next++}`, title: body.title, slug: '', content: '', content_size: 0, deletable: true, is_global: false, is_public: false, updated_at: iso(0) };
      store.set(page.id, page);
      return { status: 200, json: { page } };
    }
    if (method === 'GET' && store.has(id)) return { status: 200, json: { page: store.get(id) } };
    if (method === 'PUT' && store.has(id)) {
      bridge.saves.push({ id, ...body });
      if (bridge.failSaves > 0) {
        bridge.failSaves -= 1;
        return { status: 503, json: { error: 'Service unavailable' } };
      }
      const page = { ...store.get(id), ...body, slug: body.slug || body.title.toLowerCase().replace(/[^a-z0-9]+/g, '-'), content_size: body.content.length };
      store.set(id, page);
      return { status: 200, json: { page } };
    }
    return { status: 404, json: { error: 'Page not found' } };
  });
  return bridge;
}

async function openPages(open, bridge, opts) {
  const page = await open(bridge, opts);
  await appShown(page);
  await page.evaluate(() => window.switchPanel('pages'));
  await page.waitForSelector('#pg-list');
  return page;
}

const editorReady = (page) => page.waitForSelector('#pg-crepe-mount .ProseMirror[contenteditable="true"]', { timeout: 15_000 });

test('text typed in the rich editor is saved as Markdown once typing stops', async ({ open }) => {
  const bridge = pagesBridge([{ id: 'a', title: 'Notes', content: 'Start here.' }]);
  const page = await openPages(open, bridge);
  await page.click('[data-pg-open="a"]');
  await editorReady(page);
  await page.click('#pg-crepe-mount .ProseMirror p');
  await page.keyboard.press('End');
  await page.keyboard.press('Enter');
  await page.keyboard.type('## Plan');
  await page.keyboard.press('Enter');
  await page.keyboard.type('Ship **soon**');
  await page.waitForFunction(() => document.getElementById('pg-savestate')?.className.includes('dirty'));
  assert.equal(bridge.saves.length, 0, 'nothing saved while typing');
  await page.clock.runFor(900);
  await until(() => bridge.saves.length === 1, 'one save');
  const saved = bridge.saves[0];
  assert.equal(saved.id, 'a');
  assert.match(saved.content, /^Start here\.\n\n## Plan\n\nShip \*\*soon\*\*\s*$/);
  await page.waitForFunction(() => document.getElementById('pg-savestate')?.className.includes('saved'));
  assert.equal(await page.textContent('#pg-savestate'), 'Saved');
});

test('a save that failed is retried on close; when the retry fails too the page stays open and the user is told', async ({ open }) => {
  const bridge = pagesBridge([{ id: 'a', title: 'Draft', content: '' }]);
  const page = await openPages(open, bridge);
  await page.click('[data-pg-open="a"]');
  await page.click('.pg-raw-btn');
  bridge.failSaves = 1;
  await page.fill('#pg-content', 'first words');
  await page.clock.runFor(900);
  await page.waitForSelector('#pg-savestate.error');
  assert.equal(await page.textContent('#pg-savestate'), 'Save failed');

  // Close retries the failed save; this time it fails again.
  bridge.failSaves = 1;
  await page.click('.pg-editor-head [title="Close"]');
  await until(() => bridge.saves.length === 2, 'the retry on close');
  await page.waitForSelector('.notif.error .notif-text:has-text("Could not save “Draft”")');
  assert.equal(await page.inputValue('#pg-content'), 'first words', 'the edits stay in the editor');

  // The next close saves and closes.
  await page.click('.pg-editor-head [title="Close"]');
  await until(() => bridge.saves.length === 3, 'the second retry');
  await page.waitForSelector('.pg-empty-pane');
  assert.equal(bridge.pages.get('a').content, 'first words');
});

test('an edit made while a save is under way keeps the page unsaved until it is saved too', async ({ open }) => {
  const bridge = pagesBridge([{ id: 'a', title: 'Draft', content: '' }]);
  const held = deferred();
  const page = await openPages(open, bridge);
  await page.click('[data-pg-open="a"]');
  await page.click('.pg-raw-btn');
  const plain = bridge.handlers.get('pages_request');
  bridge.on('pages_request', async (a, call) => {
    if (a.args.method === 'PUT' && bridge.saves.length === 0) await held.promise;
    return plain(a, call);
  });
  await page.fill('#pg-content', 'one');
  await page.clock.runFor(900);
  await page.waitForSelector('#pg-savestate.saving');
  await page.fill('#pg-content', 'one two');
  held.resolve();
  await until(() => bridge.saves.length === 1, 'the first save');
  await page.waitForSelector('#pg-savestate.dirty');
  await page.clock.runFor(900);
  await until(() => bridge.saves.length === 2, 'the second save');
  await page.waitForSelector('#pg-savestate.saved');
  assert.equal(bridge.pages.get('a').content, 'one two');
});

test('opening another page with edits pending saves them to the first page', async ({ open }) => {
  const bridge = pagesBridge([{ id: 'a', title: 'Alpha', content: 'alpha' }, { id: 'b', title: 'Beta', content: 'beta' }]);
  const page = await openPages(open, bridge);
  await page.click('[data-pg-open="a"]');
  await page.click('.pg-raw-btn');
  await page.fill('#pg-content', 'alpha edited');
  await page.click('[data-pg-open="b"]');
  await page.waitForFunction(() => document.getElementById('pg-title')?.value === 'Beta');
  assert.deepEqual(bridge.saves.map((s) => [s.id, s.content]), [['a', 'alpha edited']]);
  assert.equal(await page.inputValue('#pg-content'), 'beta');
});

test('search answers that arrive out of order leave the newest search shown', async ({ open }) => {
  const bridge = pagesBridge([{ id: 'a', title: 'Alpha' }]);
  const slow = deferred();
  const page = await openPages(open, bridge);
  bridge.listHook = async (url) => {
    const q = url.searchParams.get('q');
    if (q === 'al') await slow.promise;
    return { status: 200, json: { pages: [{ id: q, title: `Result for ${q}`, slug: q, content_size: 10, updated_at: iso(0) }], total: 1 } };
  };
  await page.fill('#pg-search', 'al');
  await page.clock.runFor(300);
  await page.fill('#pg-search', 'alp');
  await page.clock.runFor(300);
  await page.waitForSelector('[data-pg-open="alp"]');
  slow.resolve();
  await until(() => bridge.callsOf('pages_request').filter((c) => c.args.args.path.includes('q=al&')).length === 1, 'the slow answer');
  await page.waitForTimeout(100);
  assert.deepEqual(await page.$$eval('#pg-list [data-pg-open]', (els) => els.map((e) => e.dataset.pgOpen)), ['alp']);
  const paths = bridge.callsOf('pages_request').map((c) => c.args.args.path).filter((p) => p.includes('q='));
  assert.deepEqual(paths, ['/app/pages?q=al&sort=updated&limit=500', '/app/pages?q=alp&sort=updated&limit=500']);
});

test('links in the preview open outside through the link handler; unsafe ones lead nowhere', async ({ open }) => {
  const content = 'See [the docs](https://example.com/docs) and [this](javascript:window.__pwned=1).\n\n<img src=x onerror="window.__pwned=2">';
  const bridge = pagesBridge([{ id: 'a', title: 'Links', content }]);
  const page = await openPages(open, bridge);
  await page.click('[data-pg-open="a"]');
  await page.click('.pg-preview-btn');
  await page.waitForSelector('#pg-preview a');
  await page.click('#pg-preview a:has-text("the docs")');
  await until(() => bridge.callsOf('plugin:shell|open').some((c) => c.args.path === 'https://example.com/docs'), 'the link to open outside');
  await page.click('#pg-preview a:has-text("this")');
  assert.equal(await page.getAttribute('#pg-preview a:has-text("this")', 'href'), null);
  assert.equal(await page.evaluate(() => window.__pwned), undefined);
  assert.ok(page.url().endsWith('/index.html'), 'the page did not move');
});

test('an image pasted into the editor is saved as data, never as a blob: address', async ({ open }) => {
  const bridge = pagesBridge([{ id: 'a', title: 'Pictures', content: 'Before.' }]);
  const page = await openPages(open, bridge);
  await page.click('[data-pg-open="a"]');
  await editorReady(page);
  await page.click('#pg-crepe-mount .ProseMirror p');
  await page.evaluate(() => {
    // A 1×1 PNG.
    const bytes = Uint8Array.from(atob('iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8BQDwAEhQGAhKmMIQAAAABJRU5ErkJggg=='), (c) => c.charCodeAt(0));
    const data = new DataTransfer();
    data.items.add(new File([bytes], 'dot.png', { type: 'image/png' }));
    const target = document.querySelector('#pg-crepe-mount .ProseMirror');
    target.dispatchEvent(new ClipboardEvent('paste', { clipboardData: data, bubbles: true, cancelable: true }));
  });
  await page.waitForSelector('#pg-crepe-mount img[src^="data:image/png"]', { timeout: 10_000 });
  await page.clock.runFor(900);
  await until(() => bridge.saves.length >= 1, 'the save');
  const content = bridge.saves.at(-1).content;
  assert.ok(content.includes('data:image/png;base64,'), content);
  assert.ok(!content.includes('blob:'), content);
});

for (const theme of ['dark', 'light']) {
  test(`the editor with a formula, a table and code (${theme})`, async ({ open, shot }) => {
    const content = '# Orbit notes\n\nThe period follows from $T = 2\\pi\\sqrt{a^3/\\mu}$.\n\n| Body | a (km) |\n| --- | --- |\n| ISS | 6771 |\n| GEO | 42164 |\n\n```js\nconst period = (a, mu) => 2 * Math.PI * Math.sqrt(a ** 3 / mu);\n```\n';
    const bridge = pagesBridge([{ id: 'a', title: 'Orbit notes', slug: 'orbit-notes', content, content_size: content.length }, { id: 'b', title: 'Reading list', slug: 'reading-list', is_public: true }]);
    const page = await openPages(open, bridge, { theme });
    await page.click('[data-pg-open="a"]');
    await editorReady(page);
    await page.waitForSelector('#pg-crepe-mount .katex');
    await page.waitForSelector('#pg-crepe-mount td:has-text("6771")');
    await page.waitForSelector('#pg-crepe-mount .cm-editor');
    await page.clock.runFor(500);
    await shot(page, `pages-editor-${theme}`);
  });
}

test('"New" counts the new page in the footer, and Enter in its title goes on to the body', async ({ open }) => {
  const bridge = pagesBridge([{ id: 'a', title: 'Notes' }]);
  const page = await openPages(open, bridge);
  await page.waitForSelector('#pg-list-foot:has-text("1 page")');
  await page.click('#pg-listpane button:has-text("New")');
  await page.waitForFunction(() => document.activeElement?.id === 'pg-title');
  assert.equal(await page.locator('#pg-list [data-pg-open]').count(), 2);
  assert.match(await page.textContent('#pg-list-foot'), /^2 pages · /);
  await editorReady(page);
  await page.click('#pg-title');
  await page.keyboard.press('End');
  await page.keyboard.type(' plan');
  await page.keyboard.press('Enter');
  await page.keyboard.type('First line');
  assert.equal(await page.inputValue('#pg-title'), 'Untitled plan');
  assert.match(await page.textContent('#pg-crepe-mount .ProseMirror'), /First line/);
});
