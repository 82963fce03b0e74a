// The inboxes panel's decisions, free of the page: key masking, the filter
// texts, the starter prompt, the activity labels and the runbook choices.

// The mailbox domain the service gives addresses on.
export const MAILBOX_DOMAIN = 'mail.brindlefox.com';
export const DEFAULT_SERVICE_ORIGIN = 'https://app.brindlefox.com';
export const LOGS_PAGE = 25;
export const CREATE_RUNBOOK = '__create__';

// A key is never shown whole while masked: at most its first 8 characters,
// and never more than half of it, then a bullet per hidden character (at most 32).
export function maskKey(key) {
  if (typeof key !== 'string' || key === '') return '—';
  const chars = Array.from(key);
  const shown = Math.min(8, Math.floor(chars.length / 2));
  return chars.slice(0, shown).join('') + '•'.repeat(Math.min(32, chars.length - shown));
}

export const localPartOf = (input) => String(input ?? '').trim().toLowerCase();

export const plural = (n, one, many = `${one}s`) => `${n} ${n === 1 ? one : many}`;

export function messageLine(inbox) {
  const count = Number.isFinite(inbox?.message_count) ? inbox.message_count : 0;
  let line = plural(count, 'message');
  const t = inbox?.created_at ? new Date(inbox.created_at) : null;
  if (t && !Number.isNaN(t.getTime())) line += ` · created ${t.toLocaleDateString('en-US', { month: 'short', day: 'numeric', year: 'numeric' })}`;
  return line;
}

// {text, highlighted, title}
export function filterChip(inbox) {
  const count = Number(inbox?.filter_count) || 0;
  const rules = count ? ` · ${plural(count, 'rule')}` : '';
  if (inbox?.filter_mode === 'only_matching') return { text: `Only matching${rules}`, highlighted: true, title: '' };
  if (inbox?.filter_mode === 'ignore_matching') return { text: `Ignoring some${rules}`, highlighted: true, title: '' };
  return { text: 'All emails kept', highlighted: false, title: 'Every email is kept' };
}

export const FILTER_MODES = [
  ['all', 'Keep everything', 'Every email that arrives is saved and can start a runbook.'],
  ['only_matching', 'Only keep matching emails', 'Ignore anything that doesn’t match your rules below.'],
  ['ignore_matching', 'Ignore specific emails', 'Keep everything unless it matches a rule below.'],
];

export const FIELDS = [['subject_or_body', 'subject or message'], ['subject', 'subject'], ['body', 'message'], ['from', 'sender']];
export const fieldName = (field) => (FIELDS.find(([v]) => v === field) || [null, field])[1];
export const verbOf = (action) => (action === 'discard' ? 'Ignore' : 'Keep');
// The one action a mode's new rules take.
export const actionForMode = (mode) => (mode === 'ignore_matching' ? 'discard' : 'allow');
export const modeVerb = (mode) => (mode === 'ignore_matching' ? 'Ignore' : 'Keep');

export function presets(mode) {
  const v = modeVerb(mode);
  return [
    { label: `${v} if subject includes…`, field: 'subject', placeholder: 'Request #' },
    { label: `${v} if message includes…`, field: 'body', placeholder: 'Request #' },
    { label: `${v} if subject or message includes…`, field: 'subject_or_body', placeholder: 'Request #' },
    { label: `${v} if from someone…`, field: 'from', placeholder: '@example.com' },
  ];
}

// The rules after one is removed: the others renumbered from 0.
export function withoutRule(filters, ruleId) {
  return filters.filter((f) => String(f.id) !== String(ruleId)).map((f, i) => ({ ...f, position: i }));
}

export const canReorder = (mode, filters) => mode !== 'all' && Array.isArray(filters) && filters.length >= 2;

export function starterPrompt(address, baseUrl, key) {
  const base = String(baseUrl || DEFAULT_SERVICE_ORIGIN).replace(/\/+$/, '');
  return [
    `I've set up an email inbox for you at ${address}. You can read messages from this inbox using the Corvane mailbox API.`,
    '',
    'To fetch all messages, make a GET request to:',
    `  ${base}/mailbox/messages`,
    'with the header:',
    `  X-API-Key: ${key ?? ''}`,
    '',
    'To read a specific message by ID, GET:',
    `  ${base}/mailbox/messages/{id}`,
    'with the same X-API-Key header.',
    '',
    "Please check the inbox now and tell me what messages are there. Then ask me what I'd like you to do with them.",
  ].join('\n');
}

export const EVENT_KINDS = {
  received: { label: 'Received', icon: 'envelope-fill', tone: 'accent' },
  filtered: { label: 'Ignored', icon: 'funnel-fill', tone: 'muted' },
  runbook_started: { label: 'Runbook ran', icon: 'collection-play-fill', tone: 'accent' },
  runbook_skipped: { label: 'Runbook skipped', icon: 'skip-forward-fill', tone: 'muted' },
  error: { label: 'Error', icon: 'exclamation-triangle-fill', tone: 'error' },
};

export function eventKind(type) {
  return EVENT_KINDS[type] ?? { label: type || 'Event', icon: null, tone: 'muted' };
}

// What an activity row shows: the first line and the note under it.
export function eventLines(event) {
  const kind = eventKind(event?.event_type);
  const first = event?.from_email || event?.detail || kind.label;
  let note = null;
  if (event?.error) note = { text: event.error, error: true };
  else if (event?.from_email && event?.detail) note = { text: event.detail, error: false };
  return { kind, first, subject: event?.subject || '', note };
}

export function logsTotal(answer, held) {
  return typeof answer?.total === 'number' && Number.isFinite(answer.total) ? answer.total : held;
}

// The runbook choices of an inbox: none, each runbook, and a new one.
export function runbookOptions(runbooks) {
  return [
    { value: '', label: 'Don’t run a runbook' },
    ...(runbooks || []).map((r) => ({ value: String(r.id), label: r.public_id ? `${r.name} (${r.public_id})` : r.name })),
    { value: CREATE_RUNBOOK, label: '+ Create a new runbook…' },
  ];
}
