// The texts and small decisions of the agent-action cards, apart from the
// page: notes, labels, plurals, schedule texts, the answers of the clarify
// card, and where a card's link leads.
import { escapeHtml } from '../../core/text.js';

const text = (v) => (typeof v === 'string' ? v : '');

// "1 task", "3 tasks", "0 tasks".
export const plural = (n, word) => `${n} ${word}${n === 1 ? '' : 's'}`;

// ---- browser take-over ----

const TAKEOVER_TAIL = '. Open the live browser to finish that step, then reply continue.';

// What the take-over card says: the service's note, else a sentence made
// from the label, always ending with the instruction to take over.
export function takeoverNote(takeover) {
  const t = takeover && typeof takeover === 'object' ? takeover : {};
  let lead;
  if (text(t.note)) {
    lead = t.note;
  } else {
    const label = text(t.label).trim();
    if (!label) lead = 'The order needs you to finish a step';
    else if (/^(i |the order )/i.test(label)) lead = label.charAt(0).toUpperCase() + label.slice(1);
    else lead = `The order hit ${label}`;
  }
  return lead.replace(/\.+$/, '') + TAKEOVER_TAIL;
}

// The live browser's address: a web address as given, else a path on the
// service, joined with exactly one "/".
export function takeoverAddress(url, base) {
  const u = text(url);
  if (u.startsWith('http')) return u;
  return `${text(base).replace(/\/+$/, '')}/${u.replace(/^\/+/, '')}`;
}

// ---- MCP tool choice ----

export function capabilityText(capability) {
  const cap = text(capability);
  if (!cap) return 'this';
  if (cap.startsWith('~')) {
    const rest = cap.slice(1);
    return rest ? rest.replace(/_/g, ' ') : 'similar tasks';
  }
  return cap.replace(/_/g, ' ');
}

// The alternatives a user can switch to: those naming a server and a tool.
export function switchableAlternatives(choice) {
  if (!choice || typeof choice !== 'object' || !choice.chosen || typeof choice.chosen !== 'object') return [];
  const alts = Array.isArray(choice.alternatives) ? choice.alternatives : [];
  return alts.filter((a) => a && typeof a === 'object' && a.serverId && a.name);
}

// The label that replaces a choice once the preference is saved (markup).
export function mcpSavedMarkup(mode, name, capability) {
  const cap = escapeHtml(capabilityText(capability));
  return mode === 'pinned'
    ? `Will use <b>${escapeHtml(name)}</b> for ${cap} from now on.`
    : `The assistant will choose for ${cap} from now on.`;
}

// The body of the tool-preference request.
export function toolPreferenceBody({ capability, mode, serverId, isGlobal }) {
  const body = { capability: text(capability), mode: mode === 'pinned' ? 'pinned' : 'auto' };
  if (body.mode === 'pinned') {
    body.serverId = serverId;
    body.isGlobal = Boolean(isGlobal);
  }
  return body;
}

// ---- GitHub prompts ----

export const GITHUB_SETTINGS_PATH = '/app/extension/settings#sec-github';

// A path on the service's address; only a path that begins with "/" is
// joined (anything else would change the host the address names).
export function servicePathUrl(address, path) {
  const p = text(path);
  return p.startsWith('/') ? `${address}${p}` : null;
}

export const githubLinkLabel = (link) => text(link?.label) || 'Link GitHub';
export const githubLinkUrl = (link, address) => servicePathUrl(address, text(link?.path) || GITHUB_SETTINGS_PATH);

export const githubSetupLabel = (setup) => (setup?.mode === 'add_repo' ? 'Add a repository' : 'Connect GitHub');

// Null when there is nothing to open.
export function githubSetupUrl(setup, address) {
  const url = text(setup?.url);
  if (!url) return null;
  if (/^https?:\/\//i.test(url)) return url;
  return servicePathUrl(address, url);
}

// ---- clarify card ----

// The picks after choosing an option: several answers toggle in a list,
// one answer is set or, chosen again, cleared.
export function pickOption(picks, qIndex, option, multi) {
  const next = { ...(picks || {}) };
  if (multi) {
    const list = Array.isArray(next[qIndex]) ? next[qIndex] : [];
    const out = list.includes(option) ? list.filter((o) => o !== option) : [...list, option];
    if (out.length) next[qIndex] = out;
    else delete next[qIndex];
  } else if (next[qIndex] === option) {
    delete next[qIndex];
  } else {
    next[qIndex] = option;
  }
  return next;
}

export function isPicked(picks, qIndex, option) {
  const p = picks?.[qIndex];
  return Array.isArray(p) ? p.includes(option) : p === option;
}

// "{n}. {question} → {answer}" per answered question, one per line; empty
// when nothing is answered.
export function clarifyAnswerText(questions, picks) {
  const lines = [];
  (Array.isArray(questions) ? questions : []).forEach((q, i) => {
    const p = picks?.[i];
    const answer = Array.isArray(p) ? p.join(', ') : text(p);
    if (!answer) return;
    lines.push(`${i + 1}. ${text(q?.question)} → ${answer}`);
  });
  return lines.join('\n');
}

// ---- task proposal ----

export const remainingTasks = (proposal) => (Array.isArray(proposal?.tasks) ? proposal.tasks.filter((t) => t && !t._removed) : []);

export const createTasksLabel = (n) => `Create ${plural(n, 'task')}`;
export const createdTasksText = (n) => `Created ${plural(n, 'task')} linked to the project brief`;

// How many tasks the service says it made.
export function committedCount(answer, sent) {
  if (answer?.alreadyCommitted) return sent;
  if (Array.isArray(answer?.created)) return answer.created.length;
  return sent;
}

export function taskCommitBody(proposal, conversationId) {
  return {
    tasks: remainingTasks(proposal).map((t) => {
      const task = { title: t.title, description: t.description };
      if (t.priority !== undefined && t.priority !== null && t.priority !== '') task.priority = t.priority;
      return task;
    }),
    pageId: proposal.pageId ?? null,
    conversationId: conversationId ?? null,
  };
}

// ---- runbook proposal ----

const DAYS = ['Sun', 'Mon', 'Tue', 'Wed', 'Thu', 'Fri', 'Sat'];
const isNumber = (v) => typeof v === 'number' && Number.isFinite(v);

// "9:00 AM", "12:05 AM", "3:30 PM".
export function clockTime(hour, minute) {
  const h = isNumber(hour) ? hour : 9;
  const m = isNumber(minute) ? minute : 0;
  const h12 = h % 12 === 0 ? 12 : h % 12;
  return `${h12}:${String(m).padStart(2, '0')} ${h >= 12 ? 'PM' : 'AM'}`;
}

export function scheduleText(schedule) {
  const s = schedule && typeof schedule === 'object' ? schedule : {};
  switch (s.kind) {
    case 'hourly':
      return `Hourly at :${String(isNumber(s.at_minute) ? s.at_minute : 0).padStart(2, '0')}`;
    case 'daily':
      return `Daily at ${clockTime(s.at_hour, s.at_minute)}`;
    case 'weekly': {
      const days = (Array.isArray(s.days_of_week) ? s.days_of_week : [])
        .filter((d) => Number.isInteger(d) && d >= 0 && d < 7)
        .map((d) => DAYS[d]);
      return `Weekly${days.length ? ` on ${days.join(', ')}` : ''} at ${clockTime(s.at_hour, s.at_minute)}`;
    }
    default:
      return '';
  }
}

const present = (v) => v !== undefined && v !== null && v !== '';

export function runbookCommitBody(proposal, conversationId) {
  const p = proposal || {};
  const name = text(p.name).trim();
  const body = { conversationId: conversationId ?? null, name };
  if (present(p.description)) body.description = p.description;
  body.taskTitle = text(p.taskTitle) || name;
  body.taskPrompt = text(p.taskPrompt).trim();
  if (present(p.schedule)) body.schedule = p.schedule;
  if (present(p.successCondition)) body.successCondition = p.successCondition;
  return body;
}

// What the card keeps of the service's answer.
export function runbookCommitted(answer, sentName) {
  const rb = answer?.runbook && typeof answer.runbook === 'object' ? answer.runbook : {};
  return {
    scheduled: Boolean(answer?.scheduled),
    runbookName: text(rb.name) || sentName,
    runbookCode: String(rb.public_id || rb.id || ''),
  };
}

// ---- sponsored card ----

export const AD_HEIGHT_MIN = 40;
export const AD_HEIGHT_MAX = 1200;

export function adFrameHeight(h) {
  const n = typeof h === 'number' && Number.isFinite(h) ? h : AD_HEIGHT_MIN;
  return Math.min(AD_HEIGHT_MAX, Math.max(AD_HEIGHT_MIN, n));
}
