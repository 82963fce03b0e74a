import { describe, expect, it } from 'vitest';
import {
  clampPage, costText, nextSort, pageCovered, pageRuns, rangeText, readRunsPageSize, readSort, runEndToast,
  runsSignature, scheduleText, shortRelativeTime, sortRunbooks, triggerCount,
} from '../../app/runbooks/rules.js';

describe('runbook sorting', () => {
  it.each([
    ['runs_desc', 'runs', 'runs_asc'],
    ['runs_asc', 'runs', 'runs_desc'],
    ['name_asc', 'tasks', 'tasks_desc'],
    ['lastrun_desc', 'name', 'name_asc'],
    ['lastrun_desc', 'project', 'project_asc'],
    ['name_desc', 'triggers', 'triggers_desc'],
    ['name_desc', 'lastrun', 'lastrun_desc'],
    ['runs_asc', 'nonsense', 'runs_asc'],
  ])('%s, a click on %s gives %s', (from, column, to) => {
    expect(nextSort(from, column)).toBe(to);
  });

  it('reads unknown stored values as the defaults', () => {
    expect(readSort('bogus')).toBe('lastrun_desc');
    expect(readSort('tasks_asc')).toBe('tasks_asc');
    expect([10, 25, '50', '7', 'x', null, '25.0'].map(readRunsPageSize)).toEqual([10, 25, 50, 10, 10, 10, 10]);
  });

  const rbs = [
    { id: 1, name: 'beta', step_count: 2, run_count: 0, last_run_at: '2026-01-02T00:00:00Z', triggers: { webhook: true } },
    { id: 2, name: 'Alpha', step_count: 2, project: { name: 'Zed' }, run_count: 5, triggers: { schedule: 'Daily', inbox_addresses: ['a@x', 'b@x'] } },
    { id: 3, name: 'gamma', run_count: 5, last_run_at: 'not a time', triggers: { inbox: 2 } },
  ];
  it.each([
    ['name_asc', [2, 1, 3]],
    ['name_desc', [3, 1, 2]],
    ['tasks_desc', [1, 2, 3]], // ties by name, then the whole order reversed
    ['tasks_asc', [3, 2, 1]],
    ['triggers_desc', [2, 3, 1]],
    ['runs_desc', [3, 2, 1]],
    ['lastrun_desc', [1, 3, 2]],
    ['project_asc', [1, 3, 2]],
  ])('%s orders %j, the list itself untouched', (key, ids) => {
    const copy = [...rbs];
    expect(sortRunbooks(rbs, key).map((r) => r.id)).toEqual(ids);
    expect(rbs).toEqual(copy);
  });

  it('counts triggers: schedule, webhook, postback, and each inbox', () => {
    expect([{}, rbs[0].triggers, rbs[1].triggers, rbs[2].triggers, { postback: true, inbox_addresses: [] }, null].map(triggerCount))
      .toEqual([0, 1, 3, 2, 1, 0]);
  });
});

describe('run history pages', () => {
  const runs = (count) => Array.from({ length: count }, (_, i) => ({ id: `r${i + 1}`, status: 'succeeded' }));
  it.each([
    // embedded, total, page, size, covered
    [11, 11, 2, 10, true],
    [5, 11, 1, 10, false],
    [10, 30, 1, 10, true],
    [10, 30, 2, 10, false],
    [20, 30, 2, 10, true],
    [0, 0, 1, 10, true],
    [3, 3, 1, 25, true],
    [25, 60, 1, 25, true],
    [25, 60, 2, 25, false],
  ])('%i embedded of %i: page %i of size %i covered: %s', (embedded, total, page, size, covered) => {
    expect(pageCovered(embedded, total, page, size)).toBe(covered);
  });

  it('serves a covered page from the embedded runs, else the fetched page', () => {
    const detail = { runs: runs(11), stats: { total: 11 } };
    expect(pageRuns(detail, 2, 10, null).map((r) => r.id)).toEqual(['r11']);
    expect(rangeText(2, 10, 11)).toBe('11–11 of 11');
    const partial = { runs: runs(5), stats: { total: 40 } };
    expect(pageRuns(partial, 2, 10, null)).toBeNull();
    expect(pageRuns(partial, 2, 10, ['x'])).toEqual(['x']);
    expect(pageRuns({ runs: runs(3) }, 1, 10, null)).toHaveLength(3); // no stats: the embedded count is the total
  });

  it('keeps the page between 1 and the last', () => {
    expect([clampPage(0, 11, 10), clampPage(5, 11, 10), clampPage(2, 0, 10), clampPage('2', 30, 10)]).toEqual([1, 2, 1, 2]);
  });

  it('signs the runs and the total, so a new run or a changed status shows', () => {
    const a = runsSignature({ runs: [{ id: 1, status: 'running' }], stats: { total: 1 } });
    expect(a).toBe('1:running#1');
    expect(runsSignature({ runs: [{ id: 1, status: 'succeeded' }], stats: { total: 1 } })).not.toBe(a);
  });
});

describe('runbook texts', () => {
  it.each([[4500, '$0.0045'], [1_500_000, '$1.50'], [0, 'Free'], [-3, 'Free'], [null, 'Free'], [10_000, '$0.01'], [9_999, '$0.0100']])(
    '%s micros read %s', (micros, text) => expect(costText(micros)).toBe(text),
  );

  const now = Date.parse('2026-06-01T12:00:00Z');
  const ago = (s) => new Date(now - s * 1000).toISOString();
  it.each([
    [30, 'just now'], [60, '1m ago'], [3599, '59m ago'], [3600, '1h ago'], [86_399, '23h ago'], [86_400, '1d ago'],
    [7 * 86_400, '1w ago'], [29 * 86_400, '4w ago'], [30 * 86_400, '1mo ago'], [364 * 86_400, '12mo ago'], [365 * 86_400, '1y ago'],
  ])('%i s ago reads %s', (s, text) => expect(shortRelativeTime(ago(s), now)).toBe(text));

  it('reads an unreadable time as nothing', () => {
    expect([shortRelativeTime('soon', now), shortRelativeTime(null, now)]).toEqual(['', '']);
  });

  it('adds and removes the paused suffix once', () => {
    expect(scheduleText('Daily at 9:00', false)).toBe('Daily at 9:00 · Paused');
    expect(scheduleText('Daily at 9:00 · Paused', false)).toBe('Daily at 9:00 · Paused');
    expect(scheduleText('Daily at 9:00 · Paused', true)).toBe('Daily at 9:00');
  });

  it('ends a run with the toast of its outcome', () => {
    expect(['succeeded', 'stopped', 'failed', 'weird'].map(runEndToast)).toEqual([
      ['Runbook finished successfully.', 'success'], ['Runbook stopped.', 'success'],
      ['Runbook run failed.', 'error'], ['Runbook run failed.', 'success'],
    ]);
  });
});
