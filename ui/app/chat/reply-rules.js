// Text rules of a growing reply: the reasoning cap, the tool-work log and
// the timers shown beside it. Pure; the turn core and the list use them.

export const REASONING_CAP = 32_000;
export const REASONING_KEEP = 16_000;
export const WORK_LABELS_MAX = 300;
export const FRAMES_MAX = 30;

// The reasoning text after an append: past the cap it keeps its tail.
export function capReasoning(text) {
  if (text.length <= REASONING_CAP) return text;
  return `…${text.slice(-REASONING_KEEP)}`;
}

// Stream data as an object: anything else (null, a list, a number) is {}.
export function eventData(data) {
  return data && typeof data === 'object' && !Array.isArray(data) ? data : {};
}

// A text field of stream data, or '' when it is absent or not text.
export function textOf(value) {
  return typeof value === 'string' ? value : '';
}

export const isBlank = (value) => typeof value !== 'string' || value.trim() === '';

// The work log after a "work" label arrives: a label equal to the last one
// is not repeated, and only the last WORK_LABELS_MAX stay.
export function appendWorkLabel(work, label) {
  const list = Array.isArray(work) ? work : [];
  if (list.length && list[list.length - 1] === label) return list;
  const next = [...list, label];
  return next.length > WORK_LABELS_MAX ? next.slice(next.length - WORK_LABELS_MAX) : next;
}

// The last label shown after a closed log's own label: without a leading
// thought mark, trimmed, at most 80 characters.
export function lastWorkLabel(work) {
  const last = Array.isArray(work) && work.length ? String(work[work.length - 1]) : '';
  return Array.from(last.replace(/^💭\s*/u, '').trim()).slice(0, 80).join('');
}

// The summary of a work log: its label, and the last label beside it.
export function workSummary(msg, live) {
  const label = msg.workLabel || (live ? 'Building…' : 'Work');
  const open = workLogOpen(msg, live);
  let last = '';
  if (msg.workLabel && !open) {
    last = lastWorkLabel(msg.work);
    if (last === label) last = '';
  }
  return { label, last };
}

// Open when the user last opened it, else while it is live without a label.
export function workLogOpen(msg, live) {
  if (typeof msg.workOpen === 'boolean') return msg.workOpen;
  return Boolean(live && !msg.workLabel);
}

// "m:ss" for the elapsed time of a work log.
export function elapsedText(startMs, nowMs) {
  const secs = Math.max(0, Math.floor((nowMs - startMs) / 1000));
  return `${Math.floor(secs / 60)}:${String(secs % 60).padStart(2, '0')}`;
}
