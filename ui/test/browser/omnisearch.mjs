// Quick invoke and the search palette: searches that overlap, keys, Escape,
// and a quick task whose submit fails.
import {
  test, assert, standardBridge, signedInRecord, appShown, deferred, until, settle, toastTexts, displayOf,
} from './support/fixtures.mjs';

const queryOf = (call) => new URL(call.args.args.path, 'http://x').searchParams.get('q');
const searches = (bridge) => bridge.callsOf('quick_chat_request').filter((c) => c.args.args.path.startsWith('/app/quick-chat/mentions'));
const rowLabels = (page) => page.$$eval('#omnisearch-list .omnisearch-item .omnisearch-label', (els) => els.map((e) => e.textContent));
const activeIndex = (page) => page.$$eval('#omnisearch-list .omnisearch-item', (els) => els.findIndex((e) => e.classList.contains('active')));

function answer(results) {
  return { status: 200, json: { results } };
}

test('palette: an earlier answer arriving late is dropped; quick typing sends one search; arrows wrap', async ({ open }) => {
  const slow = deferred();
  const bridge = standardBridge({ stored: signedInRecord() }).on('quick_chat_request', ({ args }) => {
    const q = new URL(args.path, 'http://x').searchParams.get('q');
    if (q === 'a') return slow.promise;
    if (q === 'ab') {
      return answer([
        { type: 'task', id: 't1', label: 'Abacus task', sublabel: 'In progress' },
        { type: 'page', id: 'p1', label: 'About <b>us</b>' },
        { type: 'something-new', id: 'x1', label: '' },
      ]);
    }
    return answer([]);
  });
  const page = await open(bridge);
  await appShown(page);

  await page.keyboard.press('Control+k');
  await until(async () => (await displayOf(page, 'omnisearch-overlay')) === 'flex', 'the palette');
  await page.waitForFunction(() => document.getElementById('omnisearch-list').textContent.includes('No matches.'));
  assert.deepEqual(searches(bridge).map(queryOf), ['']);
  await page.waitForFunction(() => document.activeElement?.id === 'omnisearch-input');

  await page.keyboard.type('a');
  await until(async () => searches(bridge).length === 2, 'the search for "a"');
  await page.keyboard.type('b');
  await page.waitForSelector('#omnisearch-list .omnisearch-item');
  slow.resolve(answer([{ type: 'file', id: 'f9', label: 'Stale answer' }]));
  await settle(300);
  assert.deepEqual(await rowLabels(page), ['Abacus task', 'About <b>us</b>', 'Untitled']);
  const badges = await page.$$eval('#omnisearch-list .omnisearch-badge', (els) => els.map((e) => e.textContent));
  assert.deepEqual(badges, ['Task', 'Page', 'Task']);
  assert.equal(await page.locator('#omnisearch-list b').count(), 0, 'labels are text, not markup');
  assert.equal(await page.isVisible('#omnisearch-clear'), true);
  assert.equal(await page.locator('.omnisearch-footer .omnisearch-chip').count(), 5);

  // Nothing highlighted: ArrowUp takes the last; ArrowDown from the last wraps to the first.
  // Moving the highlight changes two rows' attributes and rebuilds nothing.
  await page.evaluate(() => {
    window.__mutations = [];
    new MutationObserver((list) => window.__mutations.push(...list.map((m) => m.type))).observe(
      document.getElementById('omnisearch-list'), { childList: true, subtree: true, attributes: true });
  });
  assert.equal(await activeIndex(page), -1);
  await page.keyboard.press('ArrowUp');
  assert.equal(await activeIndex(page), 2);
  await page.keyboard.press('ArrowDown');
  assert.equal(await activeIndex(page), 0);
  // The field keeps the focus and names the highlighted row to a screen reader.
  assert.deepEqual(await page.$eval('#omnisearch-input', (i) => [i.getAttribute('aria-expanded'), i.getAttribute('aria-activedescendant'), document.activeElement === i]),
    ['true', 'omnisearch-option-0', true]);
  await page.hover('#omnisearch-list .omnisearch-item >> nth=1');
  assert.equal(await activeIndex(page), 1);
  const kinds = await page.evaluate(() => [...new Set(window.__mutations)]);
  assert.deepEqual(kinds, ['attributes'], 'no row was rebuilt');

  // Three letters typed at once: one request after the pause.
  const before = searches(bridge).length;
  await page.fill('#omnisearch-input', '');
  await page.keyboard.type('xyz');
  await until(async () => searches(bridge).some((c) => queryOf(c) === 'xyz'), 'the search for "xyz"');
  await settle(300);
  assert.deepEqual(searches(bridge).slice(before).map(queryOf), ['xyz']);
  await page.waitForFunction(() => document.getElementById('omnisearch-list').textContent.includes('No results for xyz'));
  assert.equal(await page.locator('#omnisearch-list .omnisearch-create .omnisearch-chip').count(), 5);

  // An answer that arrives after closing changes nothing.
  const late = deferred();
  bridge.on('quick_chat_request', () => late.promise);
  await page.keyboard.type('q');
  await until(async () => searches(bridge).some((c) => queryOf(c) === 'xyzq'), 'the search for "xyzq"');
  await page.keyboard.press('Escape');
  late.resolve(answer([{ type: 'task', id: 't2', label: 'Too late' }]));
  await settle(200);
  assert.equal(await page.innerHTML('#omnisearch-list'), '');
});

test('a failed search says so, and closing drops it', async ({ open }) => {
  const bridge = standardBridge({ stored: signedInRecord() })
    .on('quick_chat_request', ({ args }) => (args.path.includes('q=boom') ? { status: 500, json: { error: 'down' } } : answer([])));
  const page = await open(bridge);
  await appShown(page);
  await page.click('#omnisearch-btn');
  await page.waitForFunction(() => document.activeElement?.id === 'omnisearch-input');
  await page.keyboard.type('boom');
  await page.waitForFunction(() => document.getElementById('omnisearch-list').textContent === 'Could not search.');
  await page.click('#omnisearch-clear');
  await page.waitForFunction(() => document.getElementById('omnisearch-list').textContent === 'No matches.');
  assert.equal(await page.isVisible('#omnisearch-clear'), false);
  assert.equal(await page.evaluate(() => document.activeElement.id), 'omnisearch-input');
  // A click on the backdrop closes the palette.
  await page.mouse.click(5, 700);
  assert.equal(await displayOf(page, 'omnisearch-overlay'), 'none');
});

test('Escape with the palette open closes only the palette; the next closes quick invoke', async ({ open }) => {
  const bridge = standardBridge({ stored: signedInRecord() }).on('quick_chat_request', () => answer([]));
  const page = await open(bridge);
  await appShown(page);
  await page.keyboard.press('Control+Shift+C');
  await until(async () => (await displayOf(page, 'quick-invoke-overlay')) === 'flex', 'quick invoke');
  await page.waitForFunction(() => document.activeElement?.id === 'quick-invoke-input');
  await page.keyboard.type('draft');
  await page.keyboard.press('Control+k');
  await until(async () => (await displayOf(page, 'omnisearch-overlay')) === 'flex', 'the palette');
  await page.waitForFunction(() => document.activeElement?.id === 'omnisearch-input');

  await page.keyboard.press('Escape');
  assert.equal(await displayOf(page, 'omnisearch-overlay'), 'none');
  assert.equal(await displayOf(page, 'quick-invoke-overlay'), 'flex');
  // Also with the focus outside the palette's input.
  await page.keyboard.press('Control+k');
  await until(async () => (await displayOf(page, 'omnisearch-overlay')) === 'flex', 'the palette again');
  await page.evaluate(() => document.activeElement.blur());
  await page.keyboard.press('Escape');
  assert.equal(await displayOf(page, 'omnisearch-overlay'), 'none');
  assert.equal(await displayOf(page, 'quick-invoke-overlay'), 'flex');
  assert.equal(await page.inputValue('#quick-invoke-input'), 'draft');

  await page.keyboard.press('Escape');
  assert.equal(await displayOf(page, 'quick-invoke-overlay'), 'none');
});

test('quick invoke: a failed submit keeps the text and says why; the shortcut twice opens once', async ({ open }) => {
  let fail = true;
  const bridge = standardBridge({ stored: signedInRecord() }).on('submit_to_inbox', () => {
    if (fail) throw 'Network error: connection refused';
    return { ok: true, id: 'inbox-1' };
  });
  const page = await open(bridge);
  await appShown(page);
  // The native shortcut and the in-page key for the same press.
  await bridge.emit('quick-invoke', null);
  await page.waitForFunction(() => document.activeElement?.id === 'quick-invoke-input');
  await page.keyboard.type('Book the flights');
  await bridge.emit('quick-invoke', null);
  await settle(150);
  assert.equal(await page.inputValue('#quick-invoke-input'), 'Book the flights');

  // Only spaces: nothing is sent and the box stays.
  await page.fill('#quick-invoke-input', '   ');
  await page.keyboard.press('Enter');
  await settle();
  assert.equal(bridge.callsOf('submit_to_inbox').length, 0);
  assert.equal(await displayOf(page, 'quick-invoke-overlay'), 'flex');

  await page.fill('#quick-invoke-input', 'Book the flights\nfor May');
  await page.keyboard.press('Enter');
  await until(async () => (await toastTexts(page)).includes('Failed to send: Network error: connection refused'), 'the failure toast');
  assert.equal(await displayOf(page, 'quick-invoke-overlay'), 'flex');
  assert.equal(await page.inputValue('#quick-invoke-input'), 'Book the flights\nfor May');

  fail = false;
  await page.click('#quick-invoke-overlay button:has-text("Send to Agent")');
  await until(async () => (await toastTexts(page)).includes('Task sent to agent'), 'the success toast');
  assert.equal(await displayOf(page, 'quick-invoke-overlay'), 'none');
  assert.equal(await page.inputValue('#quick-invoke-input'), '');
  const sent = bridge.callsOf('submit_to_inbox').map((c) => c.args.payload);
  assert.equal(sent.length, 2);
  assert.deepEqual(sent[1], {
    source_url: null, page_title: null, selected_text: 'Book the flights\nfor May', intent: 'desktop-quick-task',
    payload: { text: 'Book the flights\nfor May', source: 'desktop-app' }, tags: ['desktop', 'quick-task'], notes: null,
  });
  // A click on the backdrop does not close it.
  await bridge.emit('quick-invoke', null);
  await page.mouse.click(5, 5);
  assert.equal(await displayOf(page, 'quick-invoke-overlay'), 'flex');
});
