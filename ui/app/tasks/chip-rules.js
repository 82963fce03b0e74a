// The chip fields' rules: task codes, which values may be added, and the
// suggestions each field offers for a text.
const list = (v) => (Array.isArray(v) ? v : []);
const norm = (text) => String(text ?? '').trim().toLowerCase();

const CODE_ALPHABET = '23456789ABCDEFGHJKMNPQRSTVWXYZ';
const CODE = new RegExp(`^[${CODE_ALPHABET}]{4}-[${CODE_ALPHABET}]{4}$`);
export const MAX_TAG_LENGTH = 50;
export const MAX_SUGGESTIONS = 8;

// The task code a typed text means, or null.
export function parseTaskCode(text) {
  let t = String(text ?? '').trim().toUpperCase();
  if (/^[0-9A-Z]{8}$/.test(t)) t = `${t.slice(0, 4)}-${t.slice(4)}`;
  return CODE.test(t) ? t : null;
}

export function addTag(tags, text) {
  const tag = norm(text);
  if (!tag || tag.length > MAX_TAG_LENGTH || list(tags).includes(tag)) return null;
  return [...list(tags), tag];
}

// Only a repository the team exposes, stored in the team's spelling.
export function addRepo(repos, text, teamRepos) {
  const want = norm(text);
  const match = list(teamRepos).find((r) => norm(r?.full_name) === want);
  if (!want || !match || list(repos).some((r) => norm(r) === want)) return null;
  return [...list(repos), String(match.full_name)];
}

// A repository named in the description: only "owner/name" (one "/", no
// spaces), and not one the task has in any letter case.
export function addRepoName(repos, name) {
  const full = String(name ?? '').trim();
  if (!/^[^\s/]+\/[^\s/]+$/.test(full) || list(repos).some((r) => norm(r) === full.toLowerCase())) return null;
  return [...list(repos), full];
}

export function addLinkedTask(links, record, openTaskId) {
  const id = record?.id;
  if (id === undefined || id === null || id === '') return null;
  if (openTaskId !== null && openTaskId !== undefined && String(id) === String(openTaskId)) return null;
  if (list(links).some((l) => String(l.id) === String(id))) return null;
  return [...list(links), { id: String(id), title: record.title ?? '', status: record.status ?? '' }];
}

export function addLinkedCode(links, text, openTaskId, boardTasks) {
  const code = parseTaskCode(text);
  if (!code) return null;
  const known = list(boardTasks).find((t) => String(t?.id) === code);
  return addLinkedTask(links, known ?? { id: code, title: '', status: '' }, openTaskId);
}

export function addById(items, record, fields) {
  const id = record?.id;
  if (id === undefined || id === null || id === '' || list(items).some((x) => String(x.id) === String(id))) return null;
  return [...list(items), Object.fromEntries(fields.map((f) => [f, record[f] ?? (f === 'id' ? id : '')]))];
}

export const pageLabel = (p) => String(p?.title || p?.slug || p?.id || '');
export const runbookLabel = (r) => String(r?.name || r?.public_id || r?.id || '');

// Suggestions per field, at most eight: {value, label, bold?, lock?}.
export function tagSuggestions(teamTags, chosen, text) {
  const q = norm(text);
  return list(teamTags).map(String).filter((t) => !list(chosen).includes(t) && t.toLowerCase().includes(q)).slice(0, MAX_SUGGESTIONS)
    .map((t) => ({ value: t, label: t, prefix: q && t.toLowerCase().startsWith(q) ? t.slice(0, q.length) : '' }));
}

export function repoSuggestions(teamRepos, chosen, text) {
  const q = norm(text);
  const taken = new Set(list(chosen).map(norm));
  return list(teamRepos).filter((r) => r?.full_name && !taken.has(norm(r.full_name)) && norm(r.full_name).includes(q))
    .slice(0, MAX_SUGGESTIONS).map((r) => ({ value: String(r.full_name), label: String(r.full_name), lock: r.private === true }));
}

export function taskSuggestions(boardTasks, links, openTaskId, text) {
  const q = norm(text);
  const taken = new Set(list(links).map((l) => String(l.id)));
  return list(boardTasks).filter((t) => t && t.id !== undefined && String(t.id) !== String(openTaskId ?? '') && !taken.has(String(t.id))
    && (norm(t.id).includes(q) || norm(t.title).includes(q))).slice(0, MAX_SUGGESTIONS)
    .map((t) => ({ value: String(t.id), label: String(t.title ?? ''), code: String(t.id) }));
}

export function cachedSuggestions(items, links, text, label, keys) {
  const q = norm(text);
  const taken = new Set(list(links).map((l) => String(l.id)));
  return list(items).filter((x) => x && x.id !== undefined && !taken.has(String(x.id)) && keys.some((k) => norm(x[k]).includes(q)))
    .slice(0, MAX_SUGGESTIONS).map((x) => ({ value: String(x.id), label: label(x) }));
}

// The additional-fields toggle's summary.
export function additionalSummary(linkCount, scheduleKind) {
  const parts = [];
  if (linkCount > 0) parts.push(`${linkCount} link${linkCount === 1 ? '' : 's'}`);
  if (scheduleKind && scheduleKind !== 'none') parts.push('Scheduled');
  return parts.join(' · ');
}

// The service's tag suggestions are asked for once per distinct text of at
// least three characters; answers the key to ask with, or null.
export function suggestKey(title, descText, lastKey) {
  const t = String(title ?? '').trim();
  const d = String(descText ?? '').trim();
  if (`${t} ${d}`.trim().length < 3) return null;
  const key = `${t} ${d}`;
  return key === lastKey ? null : key;
}
