import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { mentionToken, renderMarkdownWithMentions, textToChipsMarkup } from '../../app/core/mentions.js';
import { fillMentionField, readMentionField } from '../../app/core/mention-field.js';
import { mentionItemsMarkup } from '../../app/core/mention-list.js';
import { mentionAnswer, mentionMenuKey, mentionSearchPath, mentionTrigger, menuPlacement } from '../../app/core/mention-rules.js';
import { createMentionSearch } from '../../app/core/mention-search.js';
import { addRepoName } from '../../app/tasks/chip-rules.js';

// Text with tokens into an editable field and back again.
function roundTrip(text, mentions) {
  const el = document.createElement('div');
  fillMentionField(el, text, mentions);
  return { el, back: readMentionField(el) };
}

describe('mention tokens: text to chips and back', () => {
  it.each([
    ['plain text with markup stays text', 'a <b>bold</b> & "quoted" \'x\'', [], []],
    ['a chip takes its mention', 'see @[Page: Q3 plan] now', [{ type: 'page', id: 'p1', label: 'Q3 plan' }], ['p1']],
    ['labels with quotes and markup', 'x @[Task: <img src=x onerror=alert(1)> "y"] z', [{ type: 'task', id: 't"1', label: '<img src=x onerror=alert(1)> "y"' }], ['t"1']],
    ['a typed token before a chip takes no mention',
      'typed @[Task: literal] then @[Page: Real]', [{ type: 'page', id: 'p9', label: 'Real' }], ['', 'p9']],
    ['a token without a mention between two chips',
      '@[Task: A] @[File: loose.txt] @[Repo: o/r]', [{ type: 'task', id: 't1', label: 'A' }, { type: 'repo', id: 'r1', label: 'o/r' }], ['t1', '', 'r1']],
    ['an unknown type is written as a task', '@[Task: Bot]', [{ type: 'agent', id: 'a1', label: 'Bot' }], ['a1']],
    ['more mentions than tokens', 'only @[Stash: Link]', [{ type: 'stash', id: 's1', label: 'Link' }, { type: 'task', id: 't2', label: 'gone' }], ['s1']],
  ])('%s', (_, text, mentions, ids) => {
    const { el, back } = roundTrip(text, mentions);
    expect(back.text).toBe(text);
    const chips = [...el.querySelectorAll('.qc-mention-chip')];
    expect(chips.map((c) => c.getAttribute('data-id'))).toEqual(ids);
    expect(back.mentions).toEqual(mentions.filter((m) => ids.includes(m.id)).map((m) => ({ type: m.type, id: m.id, label: m.label })));
    // Nothing from the text became an element other than the chips.
    expect([...el.querySelectorAll('*')].filter((x) => !x.closest('.qc-mention-chip'))).toEqual([]);
  });

  it('a label with brackets becomes a chip and a token without them', () => {
    expect(mentionToken('page', '  [Draft] plan ]')).toBe('@[Page: Draft plan]');
    const el = document.createElement('div');
    el.innerHTML = textToChipsMarkup(mentionToken('file', 'a[1].pdf'), [{ type: 'file', id: 'f1', label: 'a[1].pdf' }], { editable: true });
    const chip = el.querySelector('.qc-mention-chip');
    expect([chip.getAttribute('data-label'), chip.title, chip.getAttribute('data-id')]).toEqual(['a1.pdf', 'a1.pdf', 'f1']);
    expect(readMentionField(el)).toEqual({ text: '@[File: a1.pdf]', mentions: [{ type: 'file', id: 'f1', label: 'a1.pdf' }] });
  });
});

describe('Markdown with mention chips', () => {
  it('keeps labels as they are: markup, Markdown signs and brackets around them', () => {
    const host = document.createElement('div');
    host.innerHTML = renderMarkdownWithMentions('**See** @[Page: Launch <plan>] and @[File: my_big_file_v2.txt](http://x) and `@[Task: in code]`');
    expect([...host.querySelectorAll('.qc-mention-chip-label')].map((c) => c.textContent)).toEqual(['Launch <plan>', 'my_big_file_v2.txt', 'in code']);
    expect(host.querySelector('strong').textContent).toBe('See');
    expect(host.querySelector('plan, em, a .qc-mention-chip')).toBeNull();
    expect(host.textContent.trim()).toBe('See Launch <plan> and my_big_file_v2.txt(http://x) and in code');
  });

  it('leaves a token inside an attribute as its text', () => {
    const host = document.createElement('div');
    host.innerHTML = renderMarkdownWithMentions('[site](https://example.com "@[Task: T1]") \uE0000\uE001');
    const link = host.querySelector('a');
    expect(link.getAttribute('title')).toBe('@[Task: T1]');
    expect(host.querySelectorAll('.qc-mention-chip')).toHaveLength(0);
  });
});

describe('when text before the caret opens the menu', () => {
  it.each([
    ['@', { query: '', at: 0 }],
    ['@lau', { query: 'lau', at: 0 }],
    ['see @q3 pl', { query: 'q3 pl', at: 4 }],
    ['tab\t@x', { query: 'x', at: 4 }],
    ['no-break\u00a0@x', { query: 'x', at: 9 }],
    ['mail ada@example', null],
    ['no at sign', null],
    ['@first then @', { query: '', at: 12 }],
    ['@two\nlines', null],
    [`@${'x'.repeat(40)}`, { query: 'x'.repeat(40), at: 0 }],
    [`@${'x'.repeat(41)}`, null],
  ])('%j', (before, expected) => {
    expect(mentionTrigger(before)).toEqual(expected);
  });
});

describe('keys while the menu is open', () => {
  it.each([
    ['ArrowDown', 3, 0, { move: 1 }],
    ['ArrowDown', 3, 2, { move: 0 }],
    ['ArrowUp', 3, 0, { move: 2 }],
    ['ArrowUp', 3, -1, { move: 2 }],
    ['ArrowDown', 3, -1, { move: 0 }],
    ['ArrowDown', 0, -1, { move: -1 }],
    ['Enter', 3, 1, { select: 1 }],
    ['Tab', 3, -1, { select: 0 }],
    ['Enter', 0, -1, null],
    ['Escape', 0, -1, { close: true }],
    ['a', 3, 0, null],
    ['Backspace', 3, 0, null],
  ])('%s with %i items, active %i', (key, count, active, expected) => {
    expect(mentionMenuKey(key, { count, active })).toEqual(expected);
  });
});

describe('the search request and its answer', () => {
  it('encodes the text, and the types for a typeahead', () => {
    expect(mentionSearchPath('task,page,file,repo,stash', 'a&b c/ü#?')).toBe('/app/quick-chat/mentions?types=task,page,file,repo,stash&q=a%26b%20c%2F%C3%BC%23%3F');
    expect(mentionSearchPath('task,page', 'x', { encodeTypes: true })).toBe('/app/quick-chat/mentions?types=task%2Cpage&q=x');
  });

  it('keeps only result objects and reads recent', () => {
    expect(mentionAnswer({ results: [{ id: 1 }, null, 'x', [1], { id: 2 }], recent: true })).toEqual({ results: [{ id: 1 }, { id: 2 }], recent: true });
    expect(mentionAnswer({ results: 'no', recent: 'yes' })).toEqual({ results: [], recent: false });
    expect(mentionAnswer(null)).toEqual({ results: [], recent: false });
  });

  it('draws service labels as text', () => {
    const host = document.createElement('div');
    host.innerHTML = mentionItemsMarkup([{ type: 'page', id: 'p', label: '<img src=x onerror=alert(1)>', sublabel: '"q" & <i>' }, { type: 'weird', id: 'w', label: 'W' }], { recent: true, active: 1 });
    expect(host.querySelector('.qc-mention-section').textContent).toBe('Recent');
    expect(host.querySelector('img, i:not(.bi)')).toBeNull();
    const items = [...host.querySelectorAll('.qc-mention-item')];
    expect(items.map((b) => [b.getAttribute('data-mi'), b.classList.contains('active'), b.textContent]))
      .toEqual([['0', false, '<img src=x onerror=alert(1)>Page · "q" & <i>'], ['1', true, 'WTask']]);
  });
});

describe('the search: only the latest answer counts', () => {
  beforeEach(() => vi.useFakeTimers());
  afterEach(() => vi.useRealTimers());

  function harness() {
    const pending = [];
    const request = vi.fn((q) => new Promise((resolve, reject) => pending.push({ q, resolve, reject })));
    const search = createMentionSearch({ request });
    const seen = [];
    let open = true;
    const handlers = { isOpen: () => open, onResults: (a) => seen.push(a.results.map((r) => r.id)), onFail: () => seen.push('failed') };
    return { pending, request, search, seen, handlers, close: () => { open = false; } };
  }

  it('waits 140 ms and replaces a waiting search', async () => {
    const h = harness();
    h.search.start('a', h.handlers);
    await vi.advanceTimersByTimeAsync(100);
    h.search.start('ab', h.handlers);
    await vi.advanceTimersByTimeAsync(139);
    expect(h.request).not.toHaveBeenCalled();
    await vi.advanceTimersByTimeAsync(1);
    expect(h.request.mock.calls).toEqual([['ab']]);
  });

  it('drops an older answer that arrives last, and any answer once closed', async () => {
    const h = harness();
    h.search.start('a', h.handlers);
    await vi.advanceTimersByTimeAsync(140);
    h.search.start('ab', h.handlers);
    await vi.advanceTimersByTimeAsync(140);
    h.pending[1].resolve({ results: [{ id: 'new' }] });
    h.pending[0].resolve({ results: [{ id: 'old' }] });
    await vi.advanceTimersByTimeAsync(0);
    expect(h.seen).toEqual([['new']]);
    h.search.start('abc', h.handlers);
    await vi.advanceTimersByTimeAsync(140);
    h.close();
    h.pending[2].resolve({ results: [{ id: 'late' }] });
    await vi.advanceTimersByTimeAsync(0);
    expect(h.seen).toEqual([['new']]);
  });

  it('a failure of the latest request is reported, an older one is not', async () => {
    const h = harness();
    h.search.start('a', h.handlers);
    await vi.advanceTimersByTimeAsync(140);
    h.search.start('ab', h.handlers);
    await vi.advanceTimersByTimeAsync(140);
    h.pending[0].reject(new Error('old'));
    await vi.advanceTimersByTimeAsync(0);
    expect(h.seen).toEqual([]);
    h.pending[1].reject(new Error('HTTP 500'));
    await vi.advanceTimersByTimeAsync(0);
    expect(h.seen).toEqual(['failed']);
  });
});

describe('where the typeahead menu goes', () => {
  const field = (top, height = 80, left = 30, width = 200) => ({ top, bottom: top + height, left, width });
  it.each([
    ['room below', field(100), 800, { left: 30, width: 240, top: 184 }],
    ['near the bottom, room above', field(600), 800, { left: 30, width: 240, bottom: 204 }],
    ['exactly 264 below stays below', field(456), 800, { left: 30, width: 240, top: 540 }],
    ['short of room on both sides stays below', field(200, 80, 10, 500), 500, { left: 10, width: 500, top: 284 }],
  ])('%s', (_, rect, height, expected) => {
    expect(menuPlacement(rect, height)).toEqual(expected);
  });
});

describe('repositories named in a description', () => {
  it.each([
    ['owner/name', [], ['owner/name']],
    ['  Acme/Site ', ['x/y'], ['x/y', 'Acme/Site']],
    ['acme/site', ['ACME/Site'], null],
    ['acme', [], null],
    ['a/b/c', [], null],
    ['a b/c', [], null],
    ['/c', [], null],
  ])('%j onto %j', (name, repos, expected) => {
    expect(addRepoName(repos, name)).toEqual(expected);
  });
});
