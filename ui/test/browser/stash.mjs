// The Stash panel against a scripted service: links that are not web
// addresses, a filter chosen during a slow load, composing, and deleting.
import {
  test, assert, standardBridge, signedInRecord, appShown, deferred, until, settle, toastTexts,
} from './support/fixtures.mjs';

const item = (id, extra = {}) => ({
  id, kind: 'webpage', url: `https://example.com/${id}`, title: `Item ${id}`, note: '', tags: [], projects: [],
  created_at: '2026-03-02T09:00:00Z', ready: true, app_url: `https://app.example/stash/${id}`, ...extra,
});
const listAnswer = (items, extra = {}) => ({ status: 200, json: { items, next_cursor: null, has_more: false, all_tags: [], public_profiles_enabled: false, ...extra } });
const stashCalls = (bridge, method = 'GET') => bridge.callsOf('stash_request').map((c) => c.args.args).filter((a) => a.method === method);
const titles = (page) => page.$$eval('#st-root .st-item-title', (els) => els.map((e) => e.textContent));

async function openStash(page) {
  await page.evaluate(() => window.switchPanel('stash'));
  await page.waitForSelector('#st-root');
}

test('a stash link that is not a web address does nothing; a web link opens in the browser', async ({ open }) => {
  const evil = item('e1', { url: 'javascript:window.__pwned=1', title: 'Evil', image_url: 'javascript:window.__pwned=2' });
  const good = item('g1', { url: 'https://example.com/good' });
  const bridge = standardBridge({ stored: signedInRecord() })
    .on('projects_request', () => ({ status: 200, json: { projects: [] } }))
    .on('stash_request', ({ args }) => {
      if (args.path === '/app/stash/e1') return { status: 200, json: { item: evil } };
      if (args.path === '/app/stash/g1') return { status: 200, json: { item: good } };
      return listAnswer([evil, good]);
    });
  const page = await open(bridge);
  await appShown(page);
  await openStash(page);
  await page.waitForSelector('[data-st-open="e1"]');
  const before = page.url();
  await page.click('[data-st-open="e1"]');
  await page.waitForSelector('.st-detail-title');
  assert.equal(await page.locator('.st-detail a').count(), 0, 'no anchor for a javascript: address');
  await page.click('.st-detail-link-plain');
  // Even an anchor with such an address put into the stash is not followed.
  await page.evaluate(() => document.querySelector('.st-detail').insertAdjacentHTML('beforeend', '<a id="planted" href="javascript:window.__pwned=3">x</a>'));
  await page.click('#planted');
  await settle();
  assert.equal(await page.evaluate(() => window.__pwned), undefined);
  assert.equal(page.url(), before);
  assert.equal(bridge.callsOf('plugin:shell|open').length, 0);

  // What is typed in the compose card is still there after an item was open.
  await page.click('[data-st-back]');
  await page.fill('[data-st-url]', 'https://draft.example/a');
  await page.click('[data-st-open="g1"]');
  await page.waitForSelector('.st-detail-title');
  await page.click('[data-st-back]');
  assert.equal(await page.inputValue('[data-st-url]'), 'https://draft.example/a');
  await page.click('[data-st-open="g1"]');
  await page.waitForSelector('a.st-detail-link');
  await page.click('a.st-detail-link');
  await page.click('a.st-original');
  await until(async () => bridge.callsOf('plugin:shell|open').length === 2, 'both links handed to the browser');
  assert.deepEqual(bridge.callsOf('plugin:shell|open').map((c) => c.args.path), ['https://example.com/good', 'https://example.com/good']);
  assert.equal(page.url(), before);
});

test('a filter chosen during a slow load wins; "Load more" is dropped while loading', async ({ open }) => {
  const slowDesign = deferred();
  const bridge = standardBridge({ stored: signedInRecord() })
    .on('projects_request', () => ({ status: 200, json: { projects: [{ id: 'p1', name: 'Site' }] } }))
    .on('stash_request', ({ args }) => {
      const q = new URL(args.path, 'http://x').searchParams;
      if (q.get('tag') === 'Design') return slowDesign.promise;
      if (q.get('tag') === 'Video') return listAnswer([item('v1', { tags: ['Video'] })], { all_tags: ['Design', 'Video'] });
      if (q.get('cursor')) return listAnswer([item('a2'), item('a3')], { all_tags: ['Design', 'Video'], has_more: true, next_cursor: 'c3' });
      return listAnswer([item('a1'), item('a2')], { all_tags: ['video', 'Design', 'Video'], has_more: true, next_cursor: 'c2' });
    });
  const page = await open(bridge);
  await appShown(page);
  await openStash(page);
  await page.waitForSelector('[data-st-open="a1"]');
  assert.deepEqual(await page.$$eval('[data-st-filter]', (els) => els.map((e) => e.textContent)), ['Design', 'video']);
  await page.waitForSelector('[data-st-project-filter] option[value="p1"]', { state: 'attached' });

  // Load more appends only what is new: the rows already there stay as they are.
  await page.evaluate(() => {
    window.__firstRow = document.querySelector('[data-st-open="a1"]');
    window.__added = [];
    new MutationObserver((list) => list.forEach((m) => m.addedNodes.forEach((n) => n.nodeType === 1 && window.__added.push(n.getAttribute('data-st-row') ?? n.tagName))))
      .observe(document.querySelector('[data-st-items]'), { childList: true });
  });
  await page.click('[data-st-more]');
  await page.waitForSelector('[data-st-open="a3"]');
  assert.deepEqual(await page.evaluate(() => window.__added), ['a3']);
  assert.equal(await page.evaluate(() => document.querySelector('[data-st-open="a1"]') === window.__firstRow), true);
  assert.deepEqual(await titles(page), ['Item a1', 'Item a2', 'Item a3']);

  await page.click('[data-st-filter="Design"]');
  await until(async () => stashCalls(bridge).some((a) => a.path.includes('tag=Design')), 'the Design load');
  assert.equal(await page.isDisabled('[data-st-more]'), true, '"Load more" waits while a load runs');
  await page.click('[data-st-filter="Video"]');
  await page.waitForSelector('[data-st-open="v1"]');
  slowDesign.resolve(listAnswer([item('d1', { tags: ['Design'] })], { all_tags: ['Design'] }));
  await settle(300);
  assert.deepEqual(await titles(page), ['Item v1']);
  assert.deepEqual(await page.$$eval('.st-pill.active', (els) => els.map((e) => e.textContent)), ['Video']);
  assert.equal(stashCalls(bridge).filter((a) => a.path.includes('cursor')).length, 1);
  const last = stashCalls(bridge).at(-1).path;
  assert.equal(last, '/app/stash?limit=30&tag=Video');

  // The project filter goes into the query; clearing the tag reloads without it.
  await page.selectOption('[data-st-project-filter]', 'p1');
  await until(async () => stashCalls(bridge).at(-1).path === '/app/stash?limit=30&tag=Video&projectId=p1', 'the project filter');
  await page.click('[data-st-filter-clear]');
  await until(async () => stashCalls(bridge).at(-1).path === '/app/stash?limit=30&projectId=p1', 'the tag cleared');
});

test('composing: tags by Enter and comma, a refusal without link or note, and the added item first', async ({ open }) => {
  const bridge = standardBridge({ stored: signedInRecord() })
    .on('projects_request', () => ({ status: 200, json: { projects: [] } }))
    .on('stash_request', ({ method, args }) => {
      if (args.method === 'POST') return { status: 200, json: { item: item('n1', { url: args.body.url, title: 'New one', tags: args.body.tags }) } };
      if (args.method === 'DELETE') return { status: 200, json: { ok: true } };
      return listAnswer([item('a1')]);
    });
  const page = await open(bridge);
  await appShown(page);
  await openStash(page);
  await page.waitForSelector('[data-st-open="a1"]');
  const tagInput = '[data-st-taginput="compose"]';
  await page.click(tagInput);
  await page.keyboard.type('Work,');
  await page.keyboard.type('work');
  await page.keyboard.press('Enter');
  assert.equal(await page.inputValue(tagInput), 'work', 'a tag already there in another case stays in the input');
  await page.fill(tagInput, '');
  await page.keyboard.type('later');
  await page.keyboard.press('Enter');
  assert.deepEqual(await page.$$eval('[data-st-tagzone="compose"] .st-tag', (els) => els.map((e) => e.firstChild.textContent)), ['Work', 'later']);
  assert.equal(await page.evaluate(() => document.activeElement.getAttribute('data-st-taginput')), 'compose');
  await page.keyboard.press('Backspace');
  assert.equal(await page.locator('[data-st-tagzone="compose"] .st-tag').count(), 1);

  await page.click('[data-st-save]');
  await until(async () => (await toastTexts(page)).includes('Paste a link or write a note first.'), 'the refusal');
  assert.equal(stashCalls(bridge, 'POST').length, 0);

  await page.fill('[data-st-url]', '  https://example.com/new  ');
  await page.click('[data-st-save]');
  await page.waitForSelector('[data-st-open="n1"]');
  assert.deepEqual(stashCalls(bridge, 'POST')[0].body, { url: 'https://example.com/new', tags: ['Work'], source: 'desktop' });
  assert.deepEqual(await titles(page), ['New one', 'Item a1']);
  assert.equal(await page.inputValue('[data-st-url]'), '');
  assert.equal(await page.locator('[data-st-tagzone="compose"] .st-tag').count(), 0);

  // The inline delete: the × never opens the item; one confirmation at a time.
  await page.hover('[data-st-open="a1"]');
  await page.click('[data-st-del="a1"]');
  assert.equal(await page.locator('.st-item-confirm').count(), 1);
  assert.equal(await page.locator('.st-detail').count(), 0);
  await page.click('[data-st-del-confirm="a1"]');
  await until(async () => (await toastTexts(page)).includes('Removed from your stash.'), 'the removal');
  assert.deepEqual(await titles(page), ['New one']);
  assert.equal(stashCalls(bridge, 'DELETE')[0].path, '/app/stash/a1');
});

test('ticking a project in the picker files the item there and shows it on the open item', async ({ open }) => {
  let filed = false;
  const bridge = standardBridge({ stored: signedInRecord() })
    .on('projects_request', ({ args }) => {
      if (args.method === 'POST') {
        filed = true;
        return { status: 200, json: { ok: true } };
      }
      return { status: 200, json: { projects: [{ id: 'p1', name: 'Site' }] } };
    })
    .on('stash_request', ({ args }) => {
      if (args.path === '/app/stash/a1') return { status: 200, json: { item: item('a1', { projects: filed ? [{ id: 'p1', name: 'Site' }] : [] }) } };
      return listAnswer([item('a1')]);
    });
  const page = await open(bridge);
  await appShown(page);
  await openStash(page);
  await page.click('[data-st-open="a1"]');
  await page.waitForSelector('.st-detail-title');
  await page.click('[data-st-project]');
  await page.click('[data-st-pp="p1"]');
  await page.waitForSelector('.st-detail .st-chip-project');
  assert.equal(await page.textContent('.st-detail .st-chip-project'), 'Site');
  assert.equal(await page.getAttribute('[data-st-pp="p1"]', 'aria-checked'), 'true');
  const posts = bridge.callsOf('projects_request').map((c) => c.args.args).filter((a) => a.method === 'POST');
  assert.equal(posts.length, 1);

  // By keyboard: Escape closes the list and gives the focus back to its
  // button; Enter there opens it at its first row.
  await page.keyboard.press('Escape');
  await page.waitForSelector('#st-projpicker', { state: 'detached' });
  assert.equal(await page.evaluate(() => document.activeElement?.hasAttribute('data-st-project')), true);
  await page.keyboard.press('Enter');
  await until(() => page.evaluate(() => document.activeElement?.getAttribute('data-st-pp') === 'p1'), 'the first row has the focus');
  await page.keyboard.press('Escape');
  await page.waitForSelector('#st-projpicker', { state: 'detached' });
  assert.equal(await page.evaluate(() => document.activeElement?.hasAttribute('data-st-project')), true);
});
