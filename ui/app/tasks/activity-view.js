// The activity drawer's transcript: pure markup and the signature that
// decides whether the body must be redrawn.
import { escapeHtml } from '../core/text.js';

const textOf = (v) => (v === null || v === undefined ? '' : String(v));

export function activitySignature(entries, running) {
  const last = entries.length ? entries[entries.length - 1] : null;
  const tail = last ? `${textOf(last.t)}:${textOf(last.x).length}` : '';
  return `${entries.length}|${tail}|${running ? 1 : 0}`;
}

// "web_search" -> "Web search"; "Tool" when nothing is left.
export function toolLabel(name) {
  const plain = textOf(name).replace(/_/g, ' ').trim();
  return plain ? plain[0].toUpperCase() + plain.slice(1) : 'Tool';
}

function entryMarkup(entry) {
  const t = entry?.t;
  const x = textOf(entry?.x);
  if (t === 't') return `<div class="task-act-line task-act-tool"><i class="bi bi-tools"></i> ${escapeHtml(toolLabel(x))}</div>`;
  if (t === 'p') return `<div class="task-act-line task-act-prog"><i class="bi bi-arrow-return-right"></i> ${escapeHtml(x)}</div>`;
  return `<div class="task-act-reason">${escapeHtml(x)}</div>`;
}

// state: {entries, running, failed (a past run that could not be read),
// loaded (an answer arrived)}.
export function activityBodyMarkup({ entries, running, failed = false, loaded = true }) {
  if (!entries.length) {
    if (failed) return '<div class="task-activity-empty task-activity-error">Could not load the activity of this run.</div>';
    if (running) return '<div class="task-activity-empty">Corvane is starting up…</div>';
    if (!loaded) return '<div class="task-activity-empty">Loading activity…</div>';
    return '<div class="task-activity-empty">No activity recorded for this run.</div>';
  }
  const end = running
    ? '<div class="task-act-cursor"><span class="task-warmup-spinner"></span> working…</div>'
    : '<div class="task-act-done"><i class="bi bi-check-circle-fill"></i> Done</div>';
  return entries.map(entryMarkup).join('') + end;
}

export function liveBadgeMarkup(running) {
  return running
    ? '<i class="bi bi-check-circle"></i> Live'
    : '<i class="bi bi-dash-circle"></i> Ended';
}
