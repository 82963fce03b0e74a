// The schedule form's rules: which fields show for a kind, reading the form
// into the body the service takes, and local times to and from UTC.
export const REPEAT_KINDS = [
  { value: 'none', label: 'No schedule' },
  { value: 'once', label: 'One-off (date & time)' },
  { value: 'hourly', label: 'Hourly' },
  { value: 'daily', label: 'Daily' },
  { value: 'weekly', label: 'Weekly' },
  { value: 'monthly', label: 'Monthly' },
];
export const RECURRING = ['hourly', 'daily', 'weekly', 'monthly'];
export const TIME_ZONES = ['America/Chicago', 'America/New_York', 'America/Denver', 'America/Los_Angeles', 'America/Phoenix',
  'Pacific/Honolulu', 'UTC', 'Europe/London', 'Europe/Berlin', 'Asia/Kolkata', 'Asia/Tokyo', 'Australia/Sydney'];
export const DEFAULT_ZONE = 'America/Chicago';

// The zones offered, a stored zone outside the list first.
export const zoneList = (stored) => (stored && !TIME_ZONES.includes(stored) ? [stored, ...TIME_ZONES] : TIME_ZONES);

// Which wrappers show for a kind, and whether the test row does.
export function visibility(kind, assigneeAllows) {
  const clock = kind === 'daily' || kind === 'weekly' || kind === 'monthly';
  return {
    tz: clock, time: clock, minute: kind === 'hourly', dom: kind === 'monthly', dow: kind === 'weekly',
    once: kind === 'once', oncomplete: kind === 'once', test: Boolean(assigneeAllows) && RECURRING.includes(kind),
  };
}

const pad = (n) => String(n).padStart(2, '0');

// A local date-and-time field value ("2026-03-08T18:30") as a UTC ISO time.
export function runAtToUtc(local) {
  const m = /^(\d{4})-(\d{2})-(\d{2})T(\d{2}):(\d{2})$/.exec(String(local ?? ''));
  if (!m) return null;
  const d = new Date(Number(m[1]), Number(m[2]) - 1, Number(m[3]), Number(m[4]), Number(m[5]));
  return Number.isNaN(d.getTime()) ? null : d.toISOString();
}

export function utcToRunAtField(iso) {
  const d = new Date(iso);
  if (!iso || Number.isNaN(d.getTime())) return '';
  return `${d.getFullYear()}-${pad(d.getMonth() + 1)}-${pad(d.getDate())}T${pad(d.getHours())}:${pad(d.getMinutes())}`;
}

const whole = (text, fallback) => {
  const n = Number.parseInt(String(text ?? '').trim(), 10);
  return Number.isFinite(n) ? n : fallback;
};

// fields: {kind, tz, time, minute, dom, runAt, onComplete, days}
// Answers {kind:'none'} | {kind, body} | {error}.
export function readSchedule(fields) {
  const kind = fields.kind || 'none';
  if (kind === 'none') return { kind: 'none' };
  const body = { kind, enabled: true, timezone: fields.tz || DEFAULT_ZONE };
  if (kind === 'hourly') body.atMinute = whole(fields.minute, 0);
  else if (kind === 'once') {
    const runAt = runAtToUtc(fields.runAt);
    if (!runAt) return { error: 'Pick a date and time for the one-off schedule.' };
    body.runAt = runAt;
    body.onCompleteStatus = fields.onComplete === 'done' ? 'done' : 'verify';
  } else {
    const [h, mm] = String(fields.time || '09:00').split(':');
    body.atHour = whole(h, 0);
    body.atMinute = whole(mm, 0);
    if (kind === 'weekly') {
      const days = (fields.days || []).map(Number).filter((d) => d >= 0 && d <= 6);
      if (!days.length) return { error: 'Pick at least one weekday for a weekly schedule.' };
      body.daysOfWeek = days;
    }
    if (kind === 'monthly') body.dayOfMonth = whole(fields.dom || '1', 1);
  }
  return { kind, body };
}

// The form's fields for a stored schedule record.
export function formFromRecord(rec) {
  if (!rec || !rec.kind) return { kind: 'none', tz: DEFAULT_ZONE, time: '09:00', minute: 0, dom: 1, runAt: '', onComplete: 'verify', days: [] };
  const hour = Number.isInteger(rec.at_hour) ? rec.at_hour : 9;
  const minute = Number.isInteger(rec.at_minute) ? rec.at_minute : 0;
  return {
    kind: rec.kind,
    tz: rec.timezone || DEFAULT_ZONE,
    time: `${pad(hour)}:${pad(minute)}`,
    minute,
    dom: Number.isInteger(rec.day_of_month) ? rec.day_of_month : 1,
    runAt: rec.kind === 'once' ? utcToRunAtField(rec.run_at) : '',
    onComplete: rec.on_complete_status === 'done' ? 'done' : 'verify',
    days: Array.isArray(rec.days_of_week) ? rec.days_of_week.map(Number) : [],
  };
}

const RUN_LABELS = { succeeded: 'Succeeded', dispatched: 'Dispatched', failed: 'Failed', running: 'Running', skipped: 'Skipped', pending: 'Pending' };
export const runStatusLabel = (s) => RUN_LABELS[s] ?? String(s ?? '');
export const runDetail = (run) => {
  if (run?.error) return { error: true, text: String(run.error) };
  const text = String(run?.result_summary ?? '');
  return { error: false, text: text.length > 300 ? `${text.slice(0, 300)}…` : text };
};
