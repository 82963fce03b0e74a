// The triggers dialog's choices and the body its Save sends, free of the page.

export const SCHEDULE_KINDS = [['hourly', 'Hourly'], ['daily', 'Daily'], ['weekly', 'Weekly']];
export const DAYS = [['S', 'Sun'], ['M', 'Mon'], ['T', 'Tue'], ['W', 'Wed'], ['T', 'Thu'], ['F', 'Fri'], ['S', 'Sat']];
export const TIMEZONES = [
  'America/New_York', 'America/Chicago', 'America/Denver', 'America/Los_Angeles', 'America/Phoenix',
  'America/Anchorage', 'Pacific/Honolulu', 'UTC', 'Europe/London', 'Europe/Paris', 'Europe/Berlin',
  'Asia/Kolkata', 'Asia/Singapore', 'Asia/Tokyo', 'Australia/Sydney',
];
export const DEFAULT_TIMEZONE = 'America/Chicago';
export const DEFAULT_HOUR = 9;

// 0 -> "12 AM", 13 -> "1 PM".
export function hourLabel(hour) {
  return `${hour % 12 === 0 ? 12 : hour % 12} ${hour < 12 ? 'AM' : 'PM'}`;
}

export const hourOptions = () => Array.from({ length: 24 }, (_, h) => ({ value: h, label: hourLabel(h) }));

// Every fifth minute, and a stored minute that is not one of them in its place.
export function minuteOptions(stored) {
  const minutes = Array.from({ length: 12 }, (_, i) => i * 5);
  const m = Number(stored);
  if (Number.isInteger(m) && m >= 0 && m < 60 && !minutes.includes(m)) minutes.push(m);
  return minutes.sort((a, b) => a - b).map((v) => ({ value: v, label: `:${String(v).padStart(2, '0')}` }));
}

// The listed zones, with the web view's own zone and then the stored one
// put in front when missing.
export function timezoneOptions(own, stored) {
  const zones = [...TIMEZONES];
  for (const zone of [own, stored]) {
    if (zone && !zones.includes(zone)) zones.unshift(zone);
  }
  return zones;
}

// What the dialog starts with, from the service's triggers record.
export function formFromTriggers(triggers) {
  const sc = triggers?.schedule || {};
  const wh = triggers?.webhook || {};
  return {
    scheduleEnabled: Boolean(sc.enabled),
    scheduleKind: SCHEDULE_KINDS.some(([k]) => k === sc.kind) ? sc.kind : 'daily',
    daysOfWeek: Array.isArray(sc.days_of_week) ? sc.days_of_week.filter((d) => Number.isInteger(d) && d >= 0 && d <= 6) : [],
    atHour: Number.isInteger(sc.at_hour) && sc.at_hour >= 0 && sc.at_hour <= 23 ? sc.at_hour : DEFAULT_HOUR,
    atMinute: Number.isInteger(sc.at_minute) && sc.at_minute >= 0 && sc.at_minute < 60 ? sc.at_minute : 0,
    timezone: sc.timezone || DEFAULT_TIMEZONE,
    summary: sc.summary || '',
    nextRunAt: sc.next_run_at || null,
    webhookEnabled: Boolean(wh.enabled),
    webhookUrl: wh.url || '',
    webhookAuth: wh.auth === 'none' ? 'none' : 'secret',
    webhookSecret: wh.secret || '',
    postbackUrl: triggers?.postback_url || '',
  };
}

// The body of Save: the hour is sent even for an hourly schedule (from the
// hidden select), the days in day order.
export function triggersBody(form) {
  const days = [...new Set(form.daysOfWeek || [])].filter((d) => Number.isInteger(d) && d >= 0 && d <= 6).sort((a, b) => a - b);
  return {
    scheduleEnabled: Boolean(form.scheduleEnabled),
    scheduleKind: form.scheduleKind || 'daily',
    atHour: Number(form.atHour),
    atMinute: Number(form.atMinute),
    timezone: form.timezone || DEFAULT_TIMEZONE,
    daysOfWeek: days,
    webhookEnabled: Boolean(form.webhookEnabled),
    webhookAuth: form.webhookAuth === 'none' ? 'none' : 'secret',
    postbackUrl: form.postbackUrl ?? '',
  };
}

export function toggleDay(days, day) {
  return days.includes(day) ? days.filter((d) => d !== day) : [...days, day];
}

// The inboxes as the triggers dialog shows them for one runbook.
export function inboxChoices(inboxes, runbookId) {
  const list = Array.isArray(inboxes) ? inboxes : [];
  const mine = (m) => m.runbook && String(m.runbook.id) === String(runbookId);
  return {
    attached: list.filter(mine),
    others: list.filter((m) => !mine(m)).map((m) => ({
      id: m.id,
      label: m.runbook?.name ? `${m.email_address} (moves from ${m.runbook.name})` : m.email_address,
    })),
    none: list.length === 0,
  };
}
