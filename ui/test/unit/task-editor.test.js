// The editor's and the toolbar's decisions: clear rules, export arguments,
// the save sequence, schedules across a daylight-saving change, chip rules
// and the attachment limit.
import { describe, it, expect, beforeAll, afterAll } from 'vitest';
import { clearFilterBody, clearWarning, exportArgs, exportDialogOptions, filterActive, tagFilterRows, tagMenuFlip, countLabel } from '../../app/tasks/toolbar-rules.js';
import { runSave } from '../../app/tasks/save-sequence.js';
import { editorSnapshot, publicLink, webHref } from '../../app/tasks/editor-rules.js';
import { readSchedule, runAtToUtc, utcToRunAtField, visibility, zoneList, formFromRecord } from '../../app/tasks/schedule-rules.js';
import { addRepo, addTag, parseTaskCode, addLinkedCode, suggestKey, additionalSummary, tagSuggestions } from '../../app/tasks/chip-rules.js';
import { freePlaces, pathsThatFit, uploadedWithId, filesSummary } from '../../app/tasks/attach-rules.js';

const base = { filterPriority: '', filterAssignee: '', filterTags: [], filterTagMatch: 'any', filterProject: '', searchQuery: '' };
const EVERY = 'No filters are set — this will delete EVERY task in your team. This cannot be undone.';
const MATCHING = 'This will delete every task matching the current filter. This cannot be undone.';

describe('clearing tasks', () => {
  it.each([
    ['nothing set', {}, {}, EVERY],
    ['priority only: names it, sends no filter', { filterPriority: 'high' }, {}, `${EVERY} The priority (High) filter does not narrow a clear.`],
    ['project and priority', { filterPriority: 'low', filterProject: 'p1' }, {}, `${EVERY} The priority (Low) and project (Launch) filters do not narrow a clear.`],
    ['agent', { filterAssignee: 'agent:a1' }, { assigneeAgentId: 'a1' }, MATCHING],
    ['unassigned', { filterAssignee: 'unassigned:' }, { unassigned: true }, MATCHING],
    ['tags in all mode and a search', { filterTags: ['a', 'b'], filterTagMatch: 'all', searchQuery: 'x' }, { tags: ['a', 'b'], tagMatch: 'all', q: 'x' }, MATCHING],
    ['tags in any mode', { filterTags: ['a'] }, { tags: ['a'] }, MATCHING],
  ])('%s', (_, set, body, warning) => {
    const s = { ...base, ...set };
    expect(clearFilterBody(s)).toEqual(body);
    expect(clearWarning(s, 'Launch')).toBe(warning);
  });

  it('a filter is active for any of the five, not for the sort', () => {
    expect(filterActive(base)).toBe(false);
    for (const f of [{ filterPriority: 'low' }, { filterAssignee: 'user:1' }, { filterTags: ['x'] }, { filterProject: '1' }, { searchQuery: 'q' }]) {
      expect(filterActive({ ...base, ...f })).toBe(true);
    }
  });
});

describe('export', () => {
  it('sends format always, the rest only when chosen, statuses in board order', () => {
    expect(exportArgs({ format: 'csv', priority: '', tag: '', assignee: '' })).toEqual({ format: 'csv' });
    expect(exportArgs({ format: 'pdf', priority: 'high', tag: 'bug', assignee: 'user:7' }, ['done', 'todo'], '2026-01-01', '2026-02-01'))
      .toEqual({ format: 'pdf', statuses: ['todo', 'done'], priority: 'high', tag: 'bug', assigneeUserId: '7', dateFrom: '2026-01-01', dateTo: '2026-02-01' });
  });
  it.each([
    ['pdf', 'PDF Document'], ['csv', 'CSV'], ['xlsx', 'Excel Spreadsheet'], ['zip', 'File'],
  ])('a %s export proposes the UTC date in its name', (format, name) => {
    // 23:30 on the 1st in UTC-5 is already the 2nd in UTC.
    const opts = exportDialogOptions(format, new Date('2026-03-02T04:30:00Z'));
    expect(opts).toEqual({ defaultPath: `corvane-tasks-20260302.${format}`, filters: [{ name, extensions: [format] }] });
  });
  it('tag filter rows, and counts of 0', () => {
    expect(tagFilterRows([], [], '')).toEqual({ empty: 'No tags yet', rows: [] });
    expect(tagFilterRows(['Bug', 'docs'], ['docs'], ' BU ')).toEqual({ empty: null, rows: [{ tag: 'Bug', active: false }] });
    expect(tagFilterRows(['bug'], [], 'zz').empty).toBe('No matching tags');
    expect([countLabel(0, 'task'), countLabel(1, 'task'), countLabel(undefined, 'task')]).toEqual(['0 tasks', '1 task', '0 tasks']);
  });
});

describe('the tag filter menu', () => {
  // A 1000 x 700 window; the trigger is 30 px high; the menu 260 px wide.
  const view = { width: 1000, height: 700 };
  const at = (left, top) => ({ left, top, bottom: top + 30 });
  it.each([
    ['room right and below', at(100, 60), 300, { x: false, y: false }],
    ['the right edge just fits (8 px margin)', at(732, 60), 300, { x: false, y: false }],
    ['one pixel past it', at(733, 60), 300, { x: true, y: false }],
    ['the bottom just fits (4 px gap)', at(100, 366), 300, { x: false, y: false }],
    ['past the bottom, room above', at(100, 500), 300, { x: false, y: true }],
    ['past the bottom, too little room above', at(100, 300), 500, { x: false, y: false }],
    ['bottom-right corner', at(900, 650), 300, { x: true, y: true }],
  ])('%s', (_, trigger, height, flip) => expect(tagMenuFlip(trigger, { width: 260, height }, view)).toEqual(flip));
});

// A scripted service for the save: each request answered by the first
// matching rule.
function io(rules = {}, { move = false } = {}) {
  const log = [];
  let echoes = 0;
  return {
    log,
    echoes: () => echoes,
    asked: [],
    request: async (method, path, body) => {
      log.push(body === undefined ? [method, path] : [method, path, body]);
      // A rule is an answer, an error to throw, or a list of them in turn.
      let rule = rules[`${method} ${path}`];
      if (Array.isArray(rule)) rule = rule.shift();
      if (rule instanceof Error) throw rule;
      return rule ?? {};
    },
    askMoveToTodo: async function ask(label) { this.asked.push(label); return move; },
    suppressEcho: () => { echoes += 1; },
  };
}

const form = (over = {}) => ({
  taskId: null, title: ' Write docs ', desc: 'See @[Page: Plan]', status: 'todo', priority: 'none', assignee: '', builtinModel: '',
  project: '', tags: ['docs'], repos: [], assoc: [], pages: [], runbooks: [], staged: [], schedule: null, ...over,
});
const BODY = { title: 'Write docs', description: 'See @[Page: Plan]', status: 'todo', priority: 'none', tags: ['docs'], repositories: [], associatedTaskIds: [], associatedPageIds: [], associatedRunbookIds: [], assigneeAgentId: null, assigneeUserId: null, builtin_model: null };
const weekly = { kind: 'weekly', body: { kind: 'weekly', enabled: true, timezone: 'UTC', atHour: 9, atMinute: 0, daysOfWeek: [1] } };

describe('the save sequence', () => {
  it.each([
    ['blank title sends nothing', form({ title: '   ' }), {}, [], { ok: false, error: 'Title is required.' }],
    ['schedule form error sends nothing', form({ assignee: 'agent:a', schedule: { error: 'Pick at least one weekday for a weekly schedule.' } }), {}, [], { ok: false, error: 'Pick at least one weekday for a weekly schedule.' }],
    ['new task, two staged, one failing: created and the failure told',
      form({ staged: [{ vaultry_entry_id: 'f1', filename: 'a.txt', source: 'upload' }, { vaultry_entry_id: 'f2', filename: 'b.txt' }] }),
      { 'POST /app/tasks': { task: { id: 'T-1' } }, 'POST /app/tasks/T-1/attachments': [{}, new Error('File not found')] },
      [['POST', '/app/tasks', BODY], ['POST', '/app/tasks/T-1/attachments', { fileId: 'f1', source: 'upload' }], ['POST', '/app/tasks/T-1/attachments', { fileId: 'f2', source: 'picker' }]],
      { ok: true, taskId: 'T-1', created: true, warnings: ['Could not attach b.txt: File not found'] }],
    ['new task with "No schedule" sends no schedule delete', form({ assignee: 'agent:a', schedule: { kind: 'none' } }), { 'POST /app/tasks': { task: { id: 'T-2' } } },
      [['POST', '/app/tasks', { ...BODY, assigneeAgentId: 'a' }]], { ok: true, taskId: 'T-2' }],
    ['existing task with "No schedule" deletes it after the PUT', form({ taskId: 'T-3', assignee: 'agent:a', schedule: { kind: 'none' } }), {},
      [['PUT', '/app/tasks/T-3', { ...BODY, assigneeAgentId: 'a' }], ['DELETE', '/app/tasks/T-3/schedule']], { ok: true, created: false }],
    ['a member gets no schedule even with a form', form({ taskId: 'T-4', assignee: 'user:u', schedule: weekly }), {},
      [['PUT', '/app/tasks/T-4', { ...BODY, assigneeUserId: 'u' }]], { ok: true }],
    ['existing task: a failed schedule PUT fails the save', form({ taskId: 'T-5', assignee: 'agent:a', schedule: weekly }), { 'PUT /app/tasks/T-5/schedule': new Error('bad zone') },
      [['PUT', '/app/tasks/T-5', { ...BODY, assigneeAgentId: 'a' }], ['PUT', '/app/tasks/T-5/schedule', weekly.body]], { ok: false, error: 'bad zone' }],
    ['a failed PUT stops before anything else', form({ taskId: 'T-6', assignee: 'agent:a', schedule: weekly }), { 'PUT /app/tasks/T-6': new Error('HTTP 500') },
      [['PUT', '/app/tasks/T-6', { ...BODY, assigneeAgentId: 'a' }]], { ok: false, error: 'HTTP 500' }],
  ])('%s', async (_, f, rules, requests, expected) => {
    const s = io(rules);
    const result = await runSave(f, s);
    expect(s.log).toEqual(requests);
    expect(result).toMatchObject(expected);
  });

  it('an answer without a task id says what was not done', async () => {
    const s = io({ 'POST /app/tasks': { ok: true } });
    const result = await runSave(form({ assignee: 'agent:a', staged: [{ vaultry_entry_id: 'f1' }], schedule: weekly }), s);
    expect(s.log).toHaveLength(1);
    expect(result).toMatchObject({ ok: true, taskId: null });
    expect(result.warnings[0]).toMatch(/did not say which task.*attachments were not added and its schedule was not saved/);
  });

  it.each([
    ['asked and moved', 'doing', null, true, 'todo', ['Doing']],
    ['asked and kept', 'doing', null, false, 'doing', ['Doing']],
    ['not asked with a one-off schedule', 'doing', { kind: 'once', body: { kind: 'once' } }, true, 'doing', []],
    ['not asked in To-do', 'todo', null, true, 'todo', []],
  ])('assistant outside To-Do: %s', async (_, status, schedule, move, sent, asked) => {
    const s = io({ 'PUT /app/tasks/T': {} }, { move });
    await runSave(form({ taskId: 'T', status, assignee: 'builtin:corvane', builtinModel: 'm1', schedule }), s);
    expect(s.log[0][2]).toMatchObject({ status: sent, assignee: 'builtin', builtin_model: 'm1' });
    expect(s.asked).toEqual(asked);
  });

  it('the snapshot counts typed-but-pending chip text, not page links', () => {
    const a = editorSnapshot({ title: 't', tags: ['x'] });
    expect(editorSnapshot({ title: 't', tags: ['x'], pages: [{ id: 1 }] })).toBe(a);
    expect(editorSnapshot({ title: 't', tags: ['x'], pendingTag: ' seo ' })).not.toBe(a);
  });

  it('share links only for web addresses', () => {
    expect(webHref('javascript:alert(1)')).toBe('#');
    expect(webHref('mailto:a@b.c')).toBe('#');
    expect(webHref('https://x.example/t/1')).toBe('https://x.example/t/1');
    expect(publicLink({ is_public: true, share_token: 'ab c' }, 'https://app.example/')).toBe('https://app.example/t/ab%20c');
    expect(publicLink({ is_public: false, share_token: 'x' }, 'https://app.example')).toBe('');
  });
});

describe('schedules', () => {
  let tz;
  beforeAll(() => { tz = process.env.TZ; process.env.TZ = 'America/Chicago'; });
  afterAll(() => { process.env.TZ = tz; });

  it.each([
    // Chicago is UTC-6 until 8 March 2026 at 02:00, then UTC-5.
    ['before the change', '2026-03-07T18:30', '2026-03-08T00:30:00.000Z'],
    ['after the change (5 hours behind)', '2026-03-09T18:30', '2026-03-09T23:30:00.000Z'],
    ['just after the jump', '2026-03-08T03:15', '2026-03-08T08:15:00.000Z'],
    ['not a date', '2026-03-09', null],
  ])('run-at %s', (_, local, utc) => {
    expect(runAtToUtc(local)).toBe(utc);
    if (utc) expect(utcToRunAtField(utc)).toBe(local);
  });

  it.each([
    ['none', {}],
    ['once', { once: true, oncomplete: true }],
    ['hourly', { minute: true, test: true }],
    ['daily', { tz: true, time: true, test: true }],
    ['weekly', { tz: true, time: true, dow: true, test: true }],
    ['monthly', { tz: true, time: true, dom: true, test: true }],
  ])('fields shown for %s', (kind, shown) => {
    const all = { tz: false, time: false, minute: false, dom: false, dow: false, once: false, oncomplete: false, test: false };
    expect(visibility(kind, true)).toEqual({ ...all, ...shown });
    expect(visibility(kind, false).test).toBe(false);
  });

  it.each([
    ['hourly with junk minute', { kind: 'hourly', minute: 'x' }, { body: { kind: 'hourly', enabled: true, timezone: 'America/Chicago', atMinute: 0 } }],
    ['daily with empty time', { kind: 'daily', tz: 'UTC', time: '' }, { body: { kind: 'daily', enabled: true, timezone: 'UTC', atHour: 9, atMinute: 0 } }],
    ['weekly without a day', { kind: 'weekly', days: [] }, { error: 'Pick at least one weekday for a weekly schedule.' }],
    ['monthly, empty day', { kind: 'monthly', time: '07:05', dom: '' }, { body: { kind: 'monthly', enabled: true, timezone: 'America/Chicago', atHour: 7, atMinute: 5, dayOfMonth: 1 } }],
    ['once without a time', { kind: 'once', runAt: '' }, { error: 'Pick a date and time for the one-off schedule.' }],
    ['once', { kind: 'once', runAt: '2026-03-09T18:30', onComplete: 'done' }, { body: { kind: 'once', enabled: true, timezone: 'America/Chicago', runAt: '2026-03-09T23:30:00.000Z', onCompleteStatus: 'done' } }],
  ])('reading the form: %s', (_, fields, expected) => {
    expect(readSchedule(fields)).toMatchObject(expected);
  });

  it('a stored zone outside the list goes first; a record fills the form', () => {
    expect(zoneList('Asia/Singapore')[0]).toBe('Asia/Singapore');
    expect(zoneList('UTC')[0]).toBe('America/Chicago');
    expect(formFromRecord({ kind: 'weekly', timezone: 'UTC', at_hour: 7, days_of_week: [1, 3] })).toMatchObject({ time: '07:00', days: [1, 3], tz: 'UTC' });
  });
});

describe('chips', () => {
  it.each([
    ['abcd2345', 'ABCD-2345'], [' abcd-2345 ', 'ABCD-2345'], ['abcd-1234', null], ['ABCD-234', null], ['ILOU-2345', null], ['', null],
  ])('task code %j', (text, code) => expect(parseTaskCode(text)).toBe(code));

  it('tags: lower case, once, at most 50 characters', () => {
    expect(addTag([], 'SEO')).toEqual(['seo']);
    expect(addTag(['seo'], 'seo ')).toBeNull();
    expect(addTag([], 'x'.repeat(51))).toBeNull();
    expect(addTag([], 'x'.repeat(50))).toHaveLength(1);
  });

  it('repositories in the team spelling only', () => {
    const team = [{ full_name: 'Corvane/Service' }];
    expect(addRepo([], 'corvane/service', team)).toEqual(['Corvane/Service']);
    expect(addRepo(['Corvane/Service'], 'CORVANE/SERVICE', team)).toBeNull();
    expect(addRepo([], 'other/repo', team)).toBeNull();
  });

  it('linked codes: not the open task, title from the board', () => {
    expect(addLinkedCode([], 'abcd2345', 'ABCD-2345', [])).toBeNull();
    expect(addLinkedCode([], 'abcd2345', 'X', [{ id: 'ABCD-2345', title: 'Known', status: 'todo' }])).toEqual([{ id: 'ABCD-2345', title: 'Known', status: 'todo' }]);
  });

  it('suggestion keys, summaries and highlighting', () => {
    expect(suggestKey('ab', '', '')).toBeNull();
    expect(suggestKey('abc', '', '')).toBe('abc ');
    expect(suggestKey('abc', '', 'abc ')).toBeNull();
    expect(additionalSummary(1, 'weekly')).toBe('1 link · Scheduled');
    expect(additionalSummary(0, 'none')).toBe('');
    expect(tagSuggestions(['<b>x', 'bug'], [], '<b')).toEqual([{ value: '<b>x', label: '<b>x', prefix: '<b' }]);
  });
});

describe('attachments', () => {
  it.each([[0, 50], [48, 2], [50, 0], [53, 0]])('%i taken leaves %i', (taken, free) => expect(freePlaces(taken)).toBe(free));
  it('uploads keep the first that fit; an empty id is no upload', () => {
    expect(pathsThatFit(['a', 'b', 'c', 'd', 'e'], 2)).toEqual({ paths: ['a', 'b'], cut: true });
    expect(pathsThatFit('a', 2)).toEqual({ paths: ['a'], cut: false });
    expect(uploadedWithId([{ id: '' }, { id: 'f1' }, null])).toEqual([{ id: 'f1' }]);
    expect([filesSummary(0), filesSummary(1), filesSummary(2)]).toEqual(['', '1 file', '2 files']);
  });
});
