import { describe, expect, it } from 'vitest';
import {
  shortenFileName, normalizePageSize, pageCount, clampPage, pagerText, listArgs, fileIconClass,
  canDeleteMatching, matchingCriteria, matchingDeleteTexts, listHeadText,
} from '../../app/files/rules.js';
import {
  uploadLinkPaths, uploadConfirmMessage, uploadSummary, progressNotices, sendingText, uploadFailureText,
} from '../../app/files/upload-rules.js';

const filters = (over = {}) => ({
  vaultrySearchQuery: '', vaultryTypeFilter: '', vaultryDateFrom: '', vaultryDateTo: '', vaultryProjectFilter: '',
  vaultryPage: 1, vaultryPageSize: 25, vaultryTotal: 0, vaultryFiles: [], ...over,
});

describe('the 48-character name shortener', () => {
  const x = (n, c = 'a') => c.repeat(n);
  it.each([
    ['a short name stays', 'report.pdf', 'report.pdf'],
    ['exactly 48 stays', `${x(44)}.pdf`, `${x(44)}.pdf`],
    // 60 characters ending in .xlsx: 26 + … + 16 + .xlsx = 48
    ['keeps a short extension whole', `${'A'.repeat(26)}${'m'.repeat(13)}${'Z'.repeat(16)}.xlsx`, `${'A'.repeat(26)}…${'Z'.repeat(16)}.xlsx`],
    // No extension: room 47 gives 29 head characters, "…" and 18 tail characters.
    ['an extension longer than 8 counts as none', `${x(50)}.verylongext`, `${x(29)}…${x(6)}.verylongext`],
    ['a leading dot is no extension', `.${x(59)}`, `.${x(28)}…${x(18)}`],
    ['astral characters are never cut in half', `${'😀'.repeat(60)}`, `${'😀'.repeat(29)}…${'😀'.repeat(18)}`],
  ])('%s', (_label, name, want) => {
    const got = shortenFileName(name);
    expect(got).toBe(want);
    expect(Array.from(got).length).toBeLessThanOrEqual(48);
  });
});

describe('page sizes and paging', () => {
  it.each([['10', 10], ['25', 25], ['50', 50], ['100', 100], ['all', 'all'], ['7', 25], ['', 25], [null, 25], ['abc', 25], ['ALL', 25]])(
    'the stored page size %j reads as %j', (stored, want) => expect(normalizePageSize(stored)).toBe(want),
  );

  it.each([
    // n, page, size, pages, pager text
    [26, 2, 25, 2, 'Page 2 of 2 · 26–26 of 26'],
    [26, 9, 25, 2, 'Page 2 of 2 · 26–26 of 26'],
    [60, 2, 25, 3, 'Page 2 of 3 · 26–50 of 60'],
    [0, 1, 10, 1, 'Page 1 of 1 · 1–0 of 0'],
    [30, 3, 'all', 1, 'Showing all 30'],
  ])('%i files, page %i of size %j', (n, page, size, pages, text) => {
    expect(pageCount(n, size)).toBe(pages);
    expect(pagerText(n, page, size)).toBe(text);
  });

  it('clamps the page into range', () => {
    expect([clampPage(0, 26, 25), clampPage(5, 26, 25), clampPage(2, 26, 25), clampPage(3, 5, 'all')]).toEqual([1, 2, 2, 1]);
  });
});

describe('the list command arguments', () => {
  it.each([
    ['no filters, first page', filters(), { q: null, fileType: null, dateFrom: null, dateTo: null, projectId: null, limit: 25 }],
    ['page 3 of 10', filters({ vaultryPage: 3, vaultryPageSize: 10 }), { q: null, fileType: null, dateFrom: null, dateTo: null, projectId: null, limit: 10, offset: 20 }],
    ['all on one page', filters({ vaultryPageSize: 'all', vaultryPage: 4 }), { q: null, fileType: null, dateFrom: null, dateTo: null, projectId: null }],
    ['every filter', filters({ vaultrySearchQuery: 'q3', vaultryTypeFilter: 'documents', vaultryDateFrom: '2024-01-01', vaultryDateTo: '2024-02-01', vaultryProjectFilter: 'p1' }),
      { q: 'q3', fileType: 'documents', dateFrom: '2024-01-01', dateTo: '2024-02-01', projectId: 'p1', limit: 25 }],
  ])('%s', (_label, state, want) => expect(listArgs(state)).toEqual(want));
});

describe('deleting all matching files', () => {
  it.each([
    ['a search with results', { vaultrySearchQuery: 'q', vaultryTotal: 3 }, true],
    ['a date with results', { vaultryDateTo: '2024-01-01', vaultryTotal: 1 }, true],
    ['no results', { vaultrySearchQuery: 'q', vaultryTotal: 0 }, false],
    ['only a project filter', { vaultryProjectFilter: 'p', vaultryTotal: 5 }, false],
    // The service's bulk delete has no project filter: offering it here would
    // delete files of other projects that the list does not show.
    ['a search inside a project', { vaultrySearchQuery: 'q', vaultryProjectFilter: 'p', vaultryTotal: 5 }, false],
  ])('%s: offered %s', (_label, over, want) => expect(canDeleteMatching(filters(over))).toBe(want));

  it('announces the criteria in their order and the count', () => {
    const f = { q: 'Q3 "final"', type: 'documents', dateFrom: '2024-01-01', dateTo: '2024-03-31' };
    expect(matchingCriteria(f)).toBe('name contains "Q3 "final"", type: documents, from 2024-01-01, to 2024-03-31');
    expect(matchingDeleteTexts(1, { q: 'x' })).toEqual({ name: '1 file matching name contains "x"', button: 'Delete 1 file' });
    expect(matchingDeleteTexts(4, { type: 'images' }).button).toBe('Delete 4 files');
    expect([listHeadText(1, true), listHeadText(2, true), listHeadText(7, false)]).toEqual(['1 result (filtered)', '2 results (filtered)', 'Files · 7']);
  });
});

it.each([
  ['', 'bi-file-earmark'], ['image/png', 'bi-file-earmark-image'], ['video/mp4', 'bi-file-earmark-play'],
  ['audio/ogg', 'bi-file-earmark-music'], ['application/pdf', 'bi-file-earmark-pdf'], ['text/csv', 'bi-file-earmark-spreadsheet'],
  ['application/vnd.ms-excel', 'bi-file-earmark-spreadsheet'], ['application/msword', 'bi-file-earmark-word'],
  ['application/vnd.openxmlformats-officedocument.wordprocessingml.document', 'bi-file-earmark-word'],
  ['application/zip', 'bi-file-earmark-zip'], ['application/x-tar', 'bi-file-earmark-zip'], ['text/plain', 'bi-file-earmark-text'],
  ['application/octet-stream', 'bi-file-earmark'],
])('the icon of %j is %s', (mime, icon) => expect(fileIconClass(mime)).toBe(icon));

describe('upload requests from outside', () => {
  it.each([
    ['two paths joined by a bar', 'corvane://vaultry/upload?paths=%2Fa%2Fx.pdf%7C%2Fb%2Fy%2Cz.txt', ['/a/x.pdf', '/b/y,z.txt']],
    ['two paths joined by two commas', 'corvane://vaultry/upload?paths=/a,,/b', ['/a', '/b']],
    ['no paths parameter', 'corvane://vaultry/upload', null],
    ['only separators', 'brindlefox://vaultry/upload?paths=,,', null],
  ])('%s', (_label, url, want) => expect(uploadLinkPaths(url)).toEqual(want));

  it('throws on a link that does not parse', () => expect(() => uploadLinkPaths('not a url')).toThrow());

  it('lists the first 10 of 12 paths and counts the rest', () => {
    const paths = Array.from({ length: 12 }, (_, i) => `/home/u/f${i}.txt`);
    const lines = uploadConfirmMessage(paths).split('\n');
    expect(lines[0]).toBe('Something requested that these 12 files be uploaded to your Files storage:');
    expect(lines.filter((l) => l.startsWith('• '))).toHaveLength(10);
    expect(lines.slice(-3)).toEqual(['…and 2 more', '', 'Only continue if you started this yourself.']);
    expect(uploadConfirmMessage(['/a']).split('\n')[0]).toBe('Something requested that this file be uploaded to your Files storage:');
  });
});

describe('upload results and progress', () => {
  it.each([
    ['all uploaded', { ok: true, uploaded: [{}, {}], failed: [] }, 2, { kind: 'success', text: '2 files uploaded to Files', count: 2 }],
    ['one uploaded', { ok: true, uploaded: [{}], failed: [] }, 1, { kind: 'success', text: '1 file uploaded to Files', count: 1 }],
    ['none listed counts the paths', { ok: true, uploaded: [], failed: [] }, 3, { kind: 'success', text: '3 files uploaded to Files', count: 3 }],
    ['one of three failed', { ok: false, uploaded: [{}, {}], failed: [{ path: '/c', error: 'x' }] }, 3, { kind: 'warn', text: '2 uploaded, 1 failed' }],
    ['all failed', { ok: false, uploaded: [], failed: [{ path: '/c', error: 'Not a regular file' }] }, 1, { kind: 'error', text: 'Upload failed: Not a regular file' }],
    ['failed without a text', { ok: false, uploaded: [], failed: [] }, 1, { kind: 'error', text: 'Upload failed: unknown error' }],
  ])('%s', (_label, result, n, want) => expect(uploadSummary(result, n)).toEqual(want));

  it('words the start, the session and other failures', () => {
    expect([sendingText(1), sendingText(2)]).toEqual(['Sending 1 file to Files…', 'Sending 2 files to Files…']);
    expect(uploadFailureText('not_authenticated')).toBe('Session expired — please sign in again');
    expect(uploadFailureText('boom')).toBe('Upload failed: boom');
  });

  it.each([
    [{ status: 'started', filename: 'a.txt', index: 0, total: 2 }, { kind: 'info', text: 'Uploading a.txt (1/2)...' }, null],
    [{ status: 'completed', filename: 'a.txt' }, { kind: 'success', text: 'Uploaded a.txt' }, { title: 'Upload completed', body: 'a.txt' }],
    [{ status: 'completed', filename: '' }, { kind: 'success', text: 'Uploaded ' }, { title: 'Upload completed', body: 'File uploaded' }],
    [{ status: 'failed', filename: 'b.bin', error: 'Not a regular file' }, { kind: 'error', text: 'Failed: b.bin - Not a regular file' }, { title: 'Upload failed', body: 'b.bin: Not a regular file' }],
    [{ status: 'failed', filename: '', error: null }, { kind: 'error', text: 'Failed:  - unknown error' }, { title: 'Upload failed', body: 'File: unknown error' }],
    [{ status: 'queued' }, null, null],
  ])('progress %j', (payload, toast, alert) => expect(progressNotices(payload)).toEqual({ toast, alert }));
});
