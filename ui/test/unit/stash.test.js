import { describe, expect, it } from 'vitest';
import {
  addTag, mergeTags, tagList, normalizeTag, videoIdOf, stashedAgo, listTitle, detailTitle, siteLabel, isPending,
  listPath, appendNew, firstPage, upsertItem, replaceListed, publicLink, webUrl, isPublic, listTags, kindIcon,
} from '../../app/stash/logic.js';
import { pickerPosition } from '../../app/stash/project-picker.js';
import { contentMarkup, itemMarkup } from '../../app/stash/list-view.js';
import { detailMarkup } from '../../app/stash/detail-view.js';

describe('tags', () => {
  it.each([
    [[], '  news ', ['news']],
    [['News'], 'news', ['News']],
    [['a'], '   ', ['a']],
    [['a'], 'x'.repeat(70), ['a', 'x'.repeat(60)]],
    [['ÄRGER'], 'ärger', ['ÄRGER']],
  ])('adding to %j the text %j gives %j', (list, text, expected) => {
    expect(addTag(list, text)).toEqual(expected);
  });

  it('a tag that is not added leaves the very same list (the editor is not redrawn)', () => {
    const list = ['a'];
    expect(addTag(list, 'A')).toBe(list);
  });

  it('cuts by characters, not code units', () => {
    expect([...normalizeTag('😀'.repeat(61))]).toHaveLength(60);
  });

  it('merging adds only tags new in any case, and sorts without regard to case', () => {
    const known = ['beta', 'Alpha'];
    const items = [{ tags: ['ALPHA', 'gamma', 7, ''] }, { tags: null }, { tags: ['Delta', 'GAMMA'] }];
    expect(mergeTags(known, items)).toEqual(['Alpha', 'beta', 'Delta', 'gamma']);
  });

  it('the service list is deduplicated without regard to case', () => {
    expect(tagList(['b', 'B', 'a', null, ' '])).toEqual(['a', 'b']);
  });

  it('"Public" in any case marks a public item and is not a list chip', () => {
    const item = { tags: ['pUbLiC', 'news'] };
    expect(isPublic(item)).toBe(true);
    expect(listTags(item)).toEqual(['news']);
    expect(isPublic({ tags: ['publicity'] })).toBe(false);
  });
});

describe('video ids', () => {
  it.each([
    ['https://www.youtube.com/watch?v=dQw4w9WgXcQ', 'dQw4w9WgXcQ'],
    ['https://youtu.be/dQw4w9WgXcQ?t=4', 'dQw4w9WgXcQ'],
    ['https://WWW.YOUTU.BE/dQw4w9WgXcQ', 'dQw4w9WgXcQ'],
    ['https://example.com/anything?v=abcdefghij_', 'abcdefghij_'],
    ['https://www.youtube.com/shorts/abc-def_123', 'abc-def_123'],
    ['https://www.youtube.com/embed/abc-def_123', 'abc-def_123'],
    ['https://www.youtube.com/live/abc-def_123', 'abc-def_123'],
    ['https://www.youtube.com/v/abc-def_123', 'abc-def_123'],
    ['https://www.youtube.com/watch?v=abcdefghij', null],
    ['https://www.youtube.com/watch?v=abcdefghij$k', null],
    ['https://youtu.be/', null],
    ['https://example.com/shorts', null],
    ['not a link', null],
    [null, null],
  ])('%s -> %s', (url, id) => {
    expect(videoIdOf(url)).toBe(id);
  });
});

describe('texts', () => {
  const now = Date.parse('2026-03-02T10:00:00Z');
  it.each([
    [now + 5000, 'just now'],
    [now - 59_000, 'just now'],
    [now - 60_000, '1 min ago'],
    [now - 59 * 60_000, '59 min ago'],
    [now - 60 * 60_000, '1 hr ago'],
    [now - 5 * 3_600_000, '5 hrs ago'],
    [now - 24 * 3_600_000, '1 day ago'],
    [now - 29 * 86_400_000, '29 days ago'],
    ['garbage', ''],
    [null, ''],
  ])('stashed at %s reads %j', (at, text) => {
    expect(stashedAgo(typeof at === 'number' ? new Date(at).toISOString() : at, now)).toBe(text);
  });

  it('thirty days and more show the date with the year', () => {
    expect(stashedAgo(new Date(now - 40 * 86_400_000).toISOString(), now)).toMatch(/2026/);
  });

  it.each([
    [{ title: 'T', url: 'https://www.a.com/x' }, 'T', 'T'],
    [{ title: '  ', url: 'https://www.a.com/x' }, 'a.com', 'a.com'],
    [{ url: 'weird text' }, 'weird text', 'weird text'],
    [{ note: 'n'.repeat(100) }, 'n'.repeat(80), 'Note'],
    [{}, 'Untitled', 'Note'],
  ])('titles of %o', (item, list, detail) => {
    expect(listTitle(item)).toBe(list);
    expect(detailTitle(item)).toBe(detail);
  });

  it.each([
    [{ site_name: 'The Site', url: 'https://b.org' }, 'The Site'],
    [{ url: 'https://www.b.org/p' }, 'b.org'],
    [{ kind: 'note' }, 'Note'],
    [{ kind: 'webpage' }, ''],
  ])('site of %o is %j', (item, site) => {
    expect(siteLabel(item)).toBe(site);
  });

  it('an item waits for its preview only when it has a link, no image and is not ready', () => {
    expect(isPending({ url: 'https://a.b' })).toBe(true);
    expect(isPending({ url: 'https://a.b', ready: true })).toBe(false);
    expect(isPending({ url: 'https://a.b', image_url: 'https://i' })).toBe(false);
    expect(isPending({ note: 'x' })).toBe(false);
    expect(kindIcon('x_post')).toBe('twitter-x');
    expect(kindIcon('hasOwnProperty')).toBe('link-45deg');
  });
});

describe('links', () => {
  it.each([
    ['https://a.com/x', 'https://a.com/x'],
    [' HTTP://a.com ', 'http://a.com/'],
    ['javascript:alert(1)', null],
    ['JaVaScRiPt:alert(1)', null],
    ['data:text/html,<b>x</b>', null],
    ['file:///etc/passwd', null],
    ['mailto:a@b.c', null],
    ['a.com', null],
  ])('%j opens as %j', (url, href) => {
    expect(webUrl(url)).toBe(href);
  });

  it('the public link needs a user name and an enabled profile, and encodes both parts', () => {
    expect(publicLink({ username: 'ada l', enabled: true, baseUrl: 'https://p.example/' }, 'id/1')).toBe('https://p.example/ada%20l/id%2F1');
    expect(publicLink({ username: 'ada', enabled: false, baseUrl: 'https://p.example' }, '1')).toBeNull();
    expect(publicLink({ username: null, enabled: true, baseUrl: 'https://p.example' }, '1')).toBeNull();
    expect(publicLink(null, '1')).toBeNull();
  });

  it('the list query starts with the limit; the cursor only when loading more', () => {
    expect(listPath({})).toBe('/app/stash?limit=30');
    expect(listPath({ cursor: 'c 1', tag: 'a&b', projectId: 'p/1' })).toBe('/app/stash?limit=30&cursor=c%201&tag=a%26b&projectId=p%2F1');
  });
});

describe('the list', () => {
  it('"Load more" never lists an item twice, and a first page has no repeats', () => {
    const listed = [{ id: 1 }, { id: 2 }];
    expect(appendNew(listed, [{ id: 2 }, { id: '3' }, { id: 3 }, null, { id: 1 }]).map((i) => i.id)).toEqual([1, 2, '3']);
    expect(firstPage([{ id: 'a' }, { id: 'a' }, {}]).map((i) => i.id)).toEqual(['a']);
  });

  it('an added item replaces its listed copy, else goes first; a refreshed one only replaces', () => {
    const listed = [{ id: 1, v: 'old' }, { id: 2 }];
    expect(upsertItem(listed, { id: 1, v: 'new' })).toEqual([{ id: 1, v: 'new' }, { id: 2 }]);
    expect(upsertItem(listed, { id: 3 }).map((i) => i.id)).toEqual([3, 1, 2]);
    expect(replaceListed(listed, { id: 3 })).toBe(listed);
  });

  it('empty states tell a filter from an empty stash', () => {
    const el = document.createElement('div');
    const base = { items: [], loading: false, filterTag: null, hasMore: false };
    el.innerHTML = contentMarkup({ ...base, filterTag: 'Work "x"' }, 0);
    expect(el.textContent).toBe('No stashed items tagged “Work "x"”.');
    el.innerHTML = contentMarkup(base, 0);
    expect(el.textContent).toContain('Nothing stashed yet');
    el.innerHTML = contentMarkup({ ...base, loading: true }, 0);
    expect(el.textContent).toBe('Loading…');
  });

  it('an item with a javascript: link or image renders no link and no image', () => {
    const item = { id: 'x"1', url: 'javascript:alert(1)', image_url: 'javascript:alert(2)', title: '<b>t</b>', tags: ['Public'] };
    const el = document.createElement('div');
    el.innerHTML = itemMarkup(item, { publicProfilesEnabled: true, pendingDelete: null, now: 0 });
    expect(el.querySelector('img')).toBeNull();
    expect(el.querySelector('b')).toBeNull();
    expect(el.querySelector('[data-st-open]').getAttribute('data-st-open')).toBe('x"1');
    expect(el.querySelector('[data-st-togglepublic]').getAttribute('data-public')).toBe('1');
    el.innerHTML = detailMarkup(item, { detailTags: [], publicProfilesEnabled: false, publicProfile: null, now: 0 });
    expect(el.querySelectorAll('a')).toHaveLength(0);
    expect(el.textContent).toContain('javascript:alert(1)');
  });

  it('a video link shows the embedded player with its permissions', () => {
    const el = document.createElement('div');
    el.innerHTML = detailMarkup({ id: 1, url: 'https://youtu.be/dQw4w9WgXcQ' }, { detailTags: [], publicProfilesEnabled: false, now: 0 });
    const frame = el.querySelector('iframe');
    expect(frame.getAttribute('src')).toBe('https://www.youtube.com/embed/dQw4w9WgXcQ');
    expect(frame.getAttribute('title')).toBe('YouTube video');
    expect(frame.getAttribute('referrerpolicy')).toBe('strict-origin-when-cross-origin');
    expect(frame.hasAttribute('allowfullscreen')).toBe(true);
  });

  it.each([
    [{ left: 100, bottom: 200 }, 1200, 800, { top: 204, left: 100 }],
    [{ left: 1100, bottom: 700 }, 1200, 800, { top: 460, left: 910 }],
    [{ left: 2, bottom: 10 }, 1200, 300, { top: 8, left: 8 }],
  ])('the project list under %o in %ix%i goes to %o', (rect, w, h, at) => {
    expect(pickerPosition(rect, w, h)).toEqual(at);
  });
});
