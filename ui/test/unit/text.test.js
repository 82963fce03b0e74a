import { describe, expect, it } from 'vitest';
import { escapeHtml, describeError, relativeTime, isAuthFailure, isSafeExternalUrl, safeHref } from '../../app/core/text.js';

describe('escapeHtml', () => {
  it.each([
    [null, ''], [undefined, ''], ['', ''], [false, ''],
    [0, '0'], [42, '42'], [-1.5, '-1.5'],
    ['a "quoted" name.txt', 'a &quot;quoted&quot; name.txt'],
    [`<img src=x onerror='x()'> & co`, '&lt;img src=x onerror=&#39;x()&#39;&gt; &amp; co'],
  ])('%j -> %j', (value, expected) => {
    expect(escapeHtml(value)).toBe(expected);
  });

  it('keeps a file name with quotes inside its attribute', () => {
    const el = document.createElement('div');
    el.innerHTML = `<span title="${escapeHtml('say "hi" \' there')}"></span>`;
    expect(el.firstChild.getAttribute('title')).toBe('say "hi" \' there');
  });
});

describe('describeError', () => {
  it.each([
    ['API error: HTTP 401', undefined, 'Your session expired — please sign in again.'],
    [new Error('not_authenticated'), undefined, 'Your session expired — please sign in again.'],
    ['Network error: timeout', undefined, 'Network error — check your connection and try again.'],
    [new Error('Failed to fetch'), undefined, 'Network error — check your connection and try again.'],
    ['API error: HTTP 404', undefined, 'Not found — it may have been removed.'],
    ['FORBIDDEN', undefined, 'You don’t have permission to do that.'],
    ['API error: HTTP 500', undefined, 'Something went wrong. Please try again.'],
    ['API error: HTTP 500', 'Could not load files.', 'Could not load files.'],
  ])('%s', (error, fallback, expected) => {
    expect(describeError(error, fallback)).toBe(expected);
  });
});

describe('relativeTime', () => {
  const now = Date.parse('2026-05-10T12:00:00Z');
  it.each([
    ['', ''],
    [null, ''],
    [new Date(now - 59_000).toISOString(), 'just now'],
    [new Date(now + 3_600_000).toISOString(), 'just now'],
    [new Date(now - 5 * 60_000).toISOString(), '5m ago'],
    [new Date(now - 61 * 60_000).toISOString(), '1h ago'],
    [new Date(now - 30 * 3_600_000).toISOString(), 'yesterday'],
  ])('%j', (ts, expected) => {
    expect(relativeTime(ts, now)).toBe(expected);
  });

  it('gives the short date for older times', () => {
    const old = Date.parse('2026-04-01T12:00:00Z');
    expect(relativeTime(old, now)).toBe(new Date(old).toLocaleDateString(undefined, { month: 'short', day: 'numeric' }));
  });
});

describe('isAuthFailure', () => {
  const withStatus = (status, message = 'x') => Object.assign(new Error(message), { status });
  it.each([
    [withStatus(401), true],
    [withStatus(403), true],
    [withStatus(500, 'HTTP 500'), false],
    ['API error: HTTP 401', true],
    ['api error: http 403 (denied)', true],
    ['not_authenticated', true],
    ['Unauthorized', true],
    ['error 4010 in batch', false],
    ['HTTP 4031', false],
    ['Network error: timeout', false],
    [{ status: '401' }, true],
  ])('%j -> %s', (error, expected) => {
    expect(isAuthFailure(error)).toBe(expected);
  });
});

describe('external addresses', () => {
  it.each([
    ['https://example.com/x', true],
    ['HTTP://EXAMPLE.COM', true],
    ['mailto:ada@example.com', true],
    ['javascript:alert(1)', false],
    [' javascript:alert(1)', false],
    ['file:///etc/passwd', false],
    ['corvane://auth/callback', false],
    ['data:text/html,hi', false],
    ['/relative', false],
    [null, false],
  ])('%j safe: %s', (url, safe) => {
    expect(isSafeExternalUrl(url)).toBe(safe);
    expect(safeHref(url)).toBe(safe ? url.trim() : '#');
  });
});
