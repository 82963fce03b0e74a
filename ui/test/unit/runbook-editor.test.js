import { describe, expect, it } from 'vitest';
import {
  formFromTriggers, hourLabel, inboxChoices, minuteOptions, timezoneOptions, toggleDay, triggersBody,
} from '../../app/runbooks/triggers-form.js';
import { addableTasks } from '../../app/runbooks/add-task.js';
import { runbookBody } from '../../app/runbooks/editor.js';

describe('the triggers form', () => {
  const stored = {
    schedule: { enabled: true, kind: 'hourly', days_of_week: [5, 1, 9], at_hour: 14, at_minute: 7, timezone: 'Europe/Oslo' },
    webhook: { enabled: true, url: 'https://x/h', auth: 'none', secret: 's' },
    postback_url: 'https://me/pb',
  };

  it.each([
    ['an hourly schedule still sends the hidden hour', { ...formFromTriggers(stored) },
      { scheduleEnabled: true, scheduleKind: 'hourly', atHour: 14, atMinute: 7, timezone: 'Europe/Oslo', daysOfWeek: [1, 5], webhookEnabled: true, webhookAuth: 'none', postbackUrl: 'https://me/pb' }],
    ['a weekly schedule without days sends an empty list', { ...formFromTriggers({}), scheduleEnabled: true, scheduleKind: 'weekly', daysOfWeek: [] },
      { scheduleEnabled: true, scheduleKind: 'weekly', atHour: 9, atMinute: 0, timezone: 'America/Chicago', daysOfWeek: [], webhookEnabled: false, webhookAuth: 'secret', postbackUrl: '' }],
    ['numbers typed as text go out as numbers, days in day order, no auth chosen reads "secret"', { ...formFromTriggers({}), atHour: '8', atMinute: '45', daysOfWeek: [6, 0, 3, 0], webhookAuth: undefined },
      { scheduleEnabled: false, scheduleKind: 'daily', atHour: 8, atMinute: 45, timezone: 'America/Chicago', daysOfWeek: [0, 3, 6], webhookEnabled: false, webhookAuth: 'secret', postbackUrl: '' }],
  ])('%s', (_, form, body) => {
    expect(triggersBody(form)).toEqual(body);
  });

  it('reads an empty record with the defaults, and keeps only real days', () => {
    expect(formFromTriggers(null)).toMatchObject({ scheduleKind: 'daily', atHour: 9, atMinute: 0, timezone: 'America/Chicago', webhookAuth: 'secret', daysOfWeek: [] });
    expect(formFromTriggers(stored).daysOfWeek).toEqual([5, 1]);
    expect(toggleDay(toggleDay([1], 3), 1)).toEqual([3]);
  });

  it('lists minutes by five, a stored odd minute in its place', () => {
    expect(minuteOptions(7).map((o) => o.value).slice(0, 4)).toEqual([0, 5, 7, 10]);
    expect(minuteOptions(7).find((o) => o.value === 7).label).toBe(':07');
    expect(minuteOptions(10)).toHaveLength(12);
    expect(minuteOptions(75)).toHaveLength(12);
  });

  it('writes hours in twelve-hour form', () => {
    expect([0, 1, 11, 12, 13, 23].map(hourLabel)).toEqual(['12 AM', '1 AM', '11 AM', '12 PM', '1 PM', '11 PM']);
  });

  it('puts the own and the stored zone in front when missing', () => {
    expect(timezoneOptions('Europe/Oslo', 'Asia/Dubai').slice(0, 3)).toEqual(['Asia/Dubai', 'Europe/Oslo', 'America/New_York']);
    expect(timezoneOptions('UTC', 'UTC')[0]).toBe('America/New_York');
  });

  it('offers the inboxes attached elsewhere with the runbook they move from', () => {
    const inboxes = [
      { id: 'm1', email_address: 'a@in', runbook: { id: 'rb1', name: 'Mine' } },
      { id: 'm2', email_address: 'b@in', runbook: { id: 'rb2', name: 'Other' } },
      { id: 'm3', email_address: 'c@in', runbook: null },
    ];
    const c = inboxChoices(inboxes, 'rb1');
    expect(c.attached.map((m) => m.id)).toEqual(['m1']);
    expect(c.others).toEqual([{ id: 'm2', label: 'b@in (moves from Other)' }, { id: 'm3', label: 'c@in' }]);
    expect(inboxChoices([], 'rb1').none).toBe(true);
  });
});

describe('the add-task dialog and the runbook body', () => {
  it('never offers a step again, puts the new task first and lists at most 100', () => {
    const tasks = Array.from({ length: 120 }, (_, i) => ({ id: `t${i}`, title: `Task ${i}` }));
    const steps = [{ task_id: 't0' }, { task_id: 't5' }];
    const list = addableTasks(tasks, steps, '', 't50');
    expect(list).toHaveLength(100);
    expect(list[0].id).toBe('t50');
    expect(list.some((t) => t.id === 't0' || t.id === 't5')).toBe(false);
    expect(addableTasks(tasks, steps, 'task 11', null).map((t) => t.id)).toEqual(['t11', 't110', 't111', 't112', 't113', 't114', 't115', 't116', 't117', 't118', 't119']);
  });

  it('sends the name trimmed, the texts as typed, null for the accent and no project', () => {
    expect(runbookBody({ name: '  Brief  ', description: ' d ', successCondition: '', color: '', projectId: '' }))
      .toEqual({ name: 'Brief', description: ' d ', successCondition: '', color: null, projectId: null });
    expect(runbookBody({ name: 'x', color: '#10b981', projectId: 'p1' })).toMatchObject({ color: '#10b981', projectId: 'p1' });
  });
});
