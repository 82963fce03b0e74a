// The editor's chip fields: tags, repositories, linked tasks, pages and
// runbooks, the service's tag suggestions, and the additional-fields section
// that holds the links.
import { escapeHtml } from '../core/text.js';
import { pagesRequest, runbooksRequest } from '../core/proxy.js';
import { tasksRequest } from './api.js';
import { taskStore } from './store.js';
import {
  addById, addLinkedCode, parseTaskCode, addLinkedTask, addRepo, addRepoName, addTag, additionalSummary, cachedSuggestions, pageLabel,
  repoSuggestions, runbookLabel, suggestKey, tagSuggestions, taskSuggestions,
} from './chip-rules.js';

const HIDE_SUGGESTIONS_MS = 150;
const SUGGEST_DELAY_MS = 250;
const st = () => taskStore.get();
const openId = () => (st().modalTask ? st().modalTask.id : null);

const FIELDS = {
  tags: {
    prefix: 'tasks-edit-tags', store: 'modalTags', placeholder: 'e.g. seo, urgent', keys: [',', 'Enter', 'Tab'],
    chip: (t) => escapeHtml(t), removeLabel: (t) => `Remove tag ${t}`,
    suggest: (text) => tagSuggestions(st().meta?.tags, st().modalTags, text),
    fromText: (text) => addTag(st().modalTags, text),
    fromSuggestion: (value) => addTag(st().modalTags, value),
  },
  repos: {
    prefix: 'tasks-edit-repos', store: 'modalRepos', placeholder: 'Search your exposed repositories…', keys: [',', 'Enter', 'Tab'],
    chip: (r) => `<i class="bi bi-github"></i> ${escapeHtml(r)}`, removeLabel: (r) => `Remove repository ${r}`,
    suggest: (text) => repoSuggestions(st().meta?.github?.repos, st().modalRepos, text),
    fromText: (text) => addRepo(st().modalRepos, text, st().meta?.github?.repos),
    fromSuggestion: (value) => addRepo(st().modalRepos, value, st().meta?.github?.repos),
  },
  assoc: {
    prefix: 'tasks-edit-assoc', store: 'modalAssociations', placeholder: 'Search by task code or title…', keys: ['Enter', ',', 'Tab'], link: true,
    chipClass: 'task-assoc-chip', removeLabel: (a) => `Remove association ${a.id}`,
    chip: (a) => `<span class="task-assoc-chip-code">${escapeHtml(a.id)}</span> ${escapeHtml(a.title)}`,
    suggest: (text) => taskSuggestions(st().tasks, st().modalAssociations, openId(), text),
    fromText: (text) => addLinkedCode(st().modalAssociations, text, openId(), st().tasks),
    fromSuggestion: (value) => addLinkedTask(st().modalAssociations, st().tasks.find((t) => String(t.id) === value), openId()),
  },
  pages: {
    prefix: 'tasks-edit-pageref', store: 'modalPages', placeholder: 'Search your pages by title…', keys: ['Enter', 'Tab'], link: true, suggestionOnly: true,
    chipClass: 'task-assoc-chip', removeLabel: (p) => `Remove page ${pageLabel(p)}`,
    chip: (p) => `<i class="bi bi-file-earmark-text"></i> ${escapeHtml(pageLabel(p))}`,
    suggest: (text) => cachedSuggestions(st().pagesCacheForTasks, st().modalPages, text, pageLabel, ['title', 'slug']),
    fromSuggestion: (value) => addById(st().modalPages, (st().pagesCacheForTasks || []).find((p) => String(p.id) === value), ['id', 'slug', 'title']),
  },
  runbooks: {
    prefix: 'tasks-edit-runbookref', store: 'modalRunbooks', placeholder: 'Search your runbooks by name…', keys: ['Enter', 'Tab'], link: true, suggestionOnly: true, refocus: true,
    chipClass: 'task-assoc-chip', removeLabel: (r) => `Remove runbook ${runbookLabel(r)}`,
    chip: (r) => `<i class="bi bi-journal-check"></i> ${escapeHtml(runbookLabel(r))}`,
    suggest: (text) => cachedSuggestions(st().runbooksCacheForTasks, st().modalRunbooks, text, runbookLabel, ['name', 'public_id']),
    fromSuggestion: (value) => addById(st().modalRunbooks, (st().runbooksCacheForTasks || []).find((r) => String(r.id) === value), ['id', 'public_id', 'name', 'color']),
  },
};

function listMarkup(field) {
  const f = FIELDS[field];
  const values = st()[f.store];
  const chips = values.map((v, i) => `<span class="task-chip${f.chipClass ? ` ${f.chipClass}` : ''}" data-index="${i}">${f.chip(v)}`
    + `<button type="button" class="task-chip-x" data-index="${i}" aria-label="${escapeHtml(f.removeLabel(v))}">×</button></span>`).join('');
  return `${chips}<input type="text" class="task-chip-field" id="${f.prefix}-input" autocomplete="off" spellcheck="false"${values.length ? '' : ` placeholder="${escapeHtml(f.placeholder)}"`}>`;
}

export function chipFieldMarkup(field) {
  const f = FIELDS[field];
  return `<div class="task-chip-input" id="${f.prefix}-chips"><div class="task-chip-list" id="${f.prefix}-list">${listMarkup(field)}</div>`
    + `<div class="task-chip-suggestions" id="${f.prefix}-suggestions" role="listbox" aria-label="Suggestions" hidden></div></div>`;
}

function suggestionMarkup(s) {
  let face;
  if (s.code) face = `<span class="task-assoc-chip-code">${escapeHtml(s.code)}</span> ${escapeHtml(s.label)}`;
  else if (s.prefix) face = `<strong>${escapeHtml(s.prefix)}</strong>${escapeHtml(s.label.slice(s.prefix.length))}`;
  else face = escapeHtml(s.label);
  if (s.lock) face += ' <i class="bi bi-lock-fill task-muted"></i>';
  return `<div class="task-chip-suggestion" role="option" data-value="${escapeHtml(s.value)}">${face}</div>`;
}

function drawSuggestions(field, text = '') {
  const f = FIELDS[field];
  const box = document.getElementById(`${f.prefix}-suggestions`);
  if (!box) return [];
  const items = f.suggest(text);
  box.innerHTML = items.map(suggestionMarkup).join('');
  box.hidden = items.length === 0;
  return items;
}

// Rebuilds the chips and a fresh input after a change.
function rebuild(field, { focus = true } = {}) {
  const f = FIELDS[field];
  const host = document.getElementById(`${f.prefix}-list`);
  if (!host) return;
  host.innerHTML = listMarkup(field);
  wireInput(field);
  drawSuggestions(field, '');
  if (!focus) document.getElementById(`${f.prefix}-suggestions`).hidden = true;
  if (focus || f.refocus) document.getElementById(`${f.prefix}-input`)?.focus();
  if (f.link) updateAdditionalSummary();
  if (field === 'tags') drawSuggestedTags();
}

function commit(field, next, options) {
  if (!next) return false;
  taskStore.set({ [FIELDS[field].store]: next });
  rebuild(field, options);
  return true;
}

function remove(field, index) {
  const f = FIELDS[field];
  const values = st()[f.store].slice();
  if (index < 0 || index >= values.length) return;
  values.splice(index, 1);
  taskStore.set({ [f.store]: values });
  rebuild(field);
}

function wireInput(field) {
  const f = FIELDS[field];
  const input = document.getElementById(`${f.prefix}-input`);
  if (!input) return;
  input.addEventListener('input', () => drawSuggestions(field, input.value));
  input.addEventListener('focus', () => {
    if (field === 'pages' || field === 'runbooks') ensureCaches();
    drawSuggestions(field, input.value);
  });
  input.addEventListener('blur', () => setTimeout(() => {
    const box = document.getElementById(`${f.prefix}-suggestions`);
    if (box) box.hidden = true;
  }, HIDE_SUGGESTIONS_MS));
  input.addEventListener('keydown', (e) => {
    if (e.key === 'Backspace' && input.value === '') {
      const n = st()[f.store].length;
      if (n) {
        e.preventDefault();
        remove(field, n - 1);
      }
      return;
    }
    if (!f.keys.includes(e.key)) return;
    const text = input.value;
    if (!text.trim()) {
      if (e.key === 'Enter') e.preventDefault();
      return;
    }
    e.preventDefault();
    const box = document.getElementById(`${f.prefix}-suggestions`);
    const first = f.link && box && !box.hidden ? box.querySelector('.task-chip-suggestion') : null;
    let next = null;
    if (first) next = f.fromSuggestion(first.getAttribute('data-value'));
    else if (!f.suggestionOnly) next = f.fromText(text);
    // A value that cannot be added is cleared; in a link field, text that is
    // neither a suggestion nor a task code is only swallowed.
    if (!commit(field, next) && (!f.link || first || parseTaskCode(text))) input.value = '';
  });
}

function wireContainer(field) {
  const f = FIELDS[field];
  const box = document.getElementById(`${f.prefix}-chips`);
  if (!box || box.dataset.wired) return;
  box.dataset.wired = '1';
  box.addEventListener('mousedown', (e) => {
    if (e.target.closest('.task-chip-suggestion')) e.preventDefault();
  });
  box.addEventListener('click', (e) => {
    const x = e.target.closest('.task-chip-x');
    if (x) {
      remove(field, Number(x.getAttribute('data-index')));
      return;
    }
    const s = e.target.closest('.task-chip-suggestion');
    if (s) commit(field, f.fromSuggestion(s.getAttribute('data-value')));
  });
}

export function wireChipFields() {
  for (const field of Object.keys(FIELDS)) {
    wireContainer(field);
    wireInput(field);
  }
  drawSuggestedTags();
}

// What other pieces add (the description's mentions, the save's leftovers).
export const chipAdd = {
  tag: (text, options) => commit('tags', addTag(st().modalTags, text), options),
  repo: (name) => commit('repos', addRepo(st().modalRepos, name, st().meta?.github?.repos)),
  repoName: (name, options) => commit('repos', addRepoName(st().modalRepos, name), options),
  taskRecord: (record, options) => commit('assoc', addLinkedTask(st().modalAssociations, record, openId()), options),
  taskCode: (text) => commit('assoc', addLinkedCode(st().modalAssociations, text, openId(), st().tasks)),
  page: (record, options) => commit('pages', addById(st().modalPages, record, ['id', 'slug', 'title']), options),
};

export const chipInputText = (field) => document.getElementById(`${FIELDS[field].prefix}-input`)?.value ?? '';
export function clearChipInput(field) {
  const input = document.getElementById(`${FIELDS[field].prefix}-input`);
  if (input) input.value = '';
}

// ---- the service's tag suggestions ----

let suggestTimer = null;
let suggestGen = 0;

export function voidTagSuggestions() {
  suggestGen += 1;
  if (suggestTimer !== null) clearTimeout(suggestTimer);
  suggestTimer = null;
  taskStore.set({ modalTagSuggestions: [], modalTagSuggestKey: '' });
}

export function scheduleTagSuggestions(readTitle, readDescText) {
  if (suggestTimer !== null) clearTimeout(suggestTimer);
  suggestTimer = setTimeout(async () => {
    suggestTimer = null;
    const title = String(readTitle() ?? '').trim();
    const desc = String(readDescText() ?? '').trim();
    const key = suggestKey(title, desc, st().modalTagSuggestKey);
    if (key === null) return;
    taskStore.set({ modalTagSuggestKey: key });
    const gen = ++suggestGen;
    try {
      const json = await tasksRequest('POST', '/app/tasks/suggest-tags', { title, description: desc });
      if (gen !== suggestGen || st().modalTagSuggestKey !== key) return;
      taskStore.set({ modalTagSuggestions: Array.isArray(json?.suggestions) ? json.suggestions.map(String) : [] });
      drawSuggestedTags();
    } catch { /* no suggestions this time */ }
  }, SUGGEST_DELAY_MS);
}

function drawSuggestedTags() {
  const row = document.getElementById('tasks-edit-tags-suggested');
  if (!row) return;
  const fresh = st().modalTagSuggestions.filter((t) => !st().modalTags.includes(String(t).trim().toLowerCase()));
  row.hidden = fresh.length === 0;
  row.innerHTML = fresh.length
    ? `<span class="task-tags-suggested-label">Suggested</span>${fresh.map((t) => `<button type="button" class="task-tags-suggested-pill" data-tag="${escapeHtml(t)}">+ ${escapeHtml(t)}</button>`).join('')}`
    : '';
  if (!row.dataset.wired) {
    row.dataset.wired = '1';
    row.addEventListener('click', (e) => {
      const pill = e.target.closest('.task-tags-suggested-pill');
      if (pill && !chipAdd.tag(pill.getAttribute('data-tag'), { focus: false })) drawSuggestedTags();
    });
  }
}

// ---- pages and runbooks, loaded once per page life ----

async function loadCache(field, request, key, storeKey) {
  if (st()[storeKey] !== null) return;
  let items = [];
  try {
    const json = await request('GET', `/app/${key}`);
    items = Array.isArray(json?.[key]) ? json[key] : [];
  } catch { /* an empty list for this page's life */ }
  taskStore.set({ [storeKey]: items });
  const input = document.getElementById(`${FIELDS[field].prefix}-input`);
  if (input && document.activeElement === input) drawSuggestions(field, input.value);
  if (field === 'runbooks') showRunbookSection();
}

let cacheLoads = null;
export function ensureCaches() {
  if (st().pagesCacheForTasks !== null && st().runbooksCacheForTasks !== null) return Promise.resolve();
  cacheLoads ??= Promise.all([
    loadCache('pages', pagesRequest, 'pages', 'pagesCacheForTasks'),
    loadCache('runbooks', runbooksRequest, 'runbooks', 'runbooksCacheForTasks'),
  ]).finally(() => { cacheLoads = null; });
  return cacheLoads;
}

function showRunbookSection() {
  const section = document.getElementById('tasks-edit-runbookref-section');
  if (section && (st().runbooksCacheForTasks !== null || st().modalRunbooks.length)) section.style.display = '';
}

// ---- the additional-fields section ----

export const linkCount = () => st().modalAssociations.length + st().modalPages.length + st().modalRunbooks.length;

export function additionalFieldsMarkup(scheduleMarkup) {
  const runbooksShown = st().runbooksCacheForTasks !== null || st().modalRunbooks.length > 0;
  return '<div class="task-divider"></div>'
    + '<button type="button" id="tasks-addl-toggle" class="task-section-toggle" aria-expanded="false" aria-controls="tasks-addl-collapse">'
    + `<i class="bi bi-sliders"></i> Additional fields <span id="tasks-addl-toggle-summary" class="task-muted">${escapeHtml(additionalSummary(linkCount(), st().modalScheduleKind))}</span><i class="bi bi-chevron-down task-sched-caret"></i></button>`
    + '<div id="tasks-addl-collapse" class="task-collapse" hidden>'
    + '<label class="task-label" for="tasks-edit-assoc-input">Associated tasks <span class="task-hint">(link related tasks for reference &amp; agent context)</span></label>'
    + chipFieldMarkup('assoc')
    + '<label class="task-label" for="tasks-edit-pageref-input">Associated pages <span class="task-hint">(link Pages this task references, e.g. a planning doc)</span></label>'
    + chipFieldMarkup('pages')
    + `<div id="tasks-edit-runbookref-section"${runbooksShown ? '' : ' style="display:none"'}><label class="task-label" for="tasks-edit-runbookref-input">Associated runbooks <span class="task-hint">(add this task to runbooks — it's appended to the end of each sequence)</span></label>`
    + `${chipFieldMarkup('runbooks')}</div>`
    + scheduleMarkup
    + '</div>';
}

export function updateAdditionalSummary() {
  const el = document.getElementById('tasks-addl-toggle-summary');
  if (el) el.textContent = additionalSummary(linkCount(), st().modalScheduleKind);
}

// Opens or closes a toggle's collapsible; `open` forces a state.
export function setSection(toggleId, collapseId, open) {
  const toggle = document.getElementById(toggleId);
  const collapse = document.getElementById(collapseId);
  if (!toggle || !collapse) return;
  const next = open ?? collapse.hidden;
  collapse.hidden = !next;
  toggle.setAttribute('aria-expanded', String(next));
  toggle.querySelector('.task-sched-caret')?.classList.toggle('task-sched-caret-open', next);
}

export const openAdditionalFields = (open = true) => setSection('tasks-addl-toggle', 'tasks-addl-collapse', open);
