// The toolbar above the board: search, the pickers, the tag multi-select,
// the bookend toggles and the clear-filters button.
import { escapeHtml } from '../core/text.js';
import { writeSetting } from '../core/storage.js';
import { tasksReloadBoard, tasksRenderPanel } from './board.js';
import { assigneeFilterOptions, priorityFilterOptions, projectOptions, sortOptions } from './options.js';
import { closeAllPickers, renderPicker, setPickerValue, wirePicker } from './picker.js';
import { taskStore } from './store.js';
import { filterActive, normaliseSort, tagFilterLabel, tagFilterRows, tagMenuFlip, toggleTag } from './toolbar-rules.js';

const SEARCH_DEBOUNCE_MS = 300;
let searchTimer = null;

const hasProjects = (meta) => Array.isArray(meta?.projects) && meta.projects.length > 0;

function bookendButton(kind, shown, label, icon, handler) {
  const verb = shown ? 'Hide' : 'Show';
  return `<button type="button" class="task-bookend-btn${shown ? ' active' : ''}" aria-pressed="${shown}" title="${verb} ${label}" aria-label="${verb} ${label} column" onclick="${handler}()" data-bookend="${kind}"><i class="bi ${icon}"></i> ${label}</button>`;
}

function tagFilterMarkup(s) {
  const label = tagFilterLabel(s.filterTags);
  const any = s.filterTagMatch !== 'all';
  return '<div class="task-picker task-tagfilter" id="tasks-filter-tag">'
    + '<button type="button" class="task-picker-trigger" aria-haspopup="listbox" aria-expanded="false" title="Filter by tag">'
    + `<span class="task-picker-trigger-label">${label ? escapeHtml(label) : '<span class="task-muted">All tags</span>'}</span><i class="bi bi-chevron-down"></i></button>`
    + '<div class="task-picker-menu task-tagfilter-menu" role="listbox" aria-multiselectable="true" aria-label="Filter by tag">'
    + '<div class="task-tagfilter-head"><input type="search" id="tasks-filter-tag-search" placeholder="Search tags…" aria-label="Search tags" autocomplete="off" spellcheck="false">'
    + '<div class="task-tagfilter-mode" role="group" aria-label="Tag match mode">'
    + `<button type="button" data-mode="any" class="${any ? 'active' : ''}">Any</button><button type="button" data-mode="all" class="${any ? '' : 'active'}">All</button>`
    + `<span class="task-tagfilter-caption">${any ? 'match any selected tag' : 'match all selected tags'}</span></div>`
    + `<button type="button" class="task-tagfilter-clear"${s.filterTags.length ? '' : ' style="display:none"'}><i class="bi bi-x"></i> Clear</button></div>`
    + '<div id="tasks-filter-tag-options"></div></div></div>';
}

export function toolbarMarkup(s = taskStore.get()) {
  const meta = s.meta || {};
  return '<div class="task-toolbar" id="tasks-toolbar">'
    + `<input type="search" id="tasks-search-input" class="task-search" placeholder="Search by id, title, content…" value="${escapeHtml(s.searchQuery)}" oninput="tasksOnSearchInput(event)">`
    + renderPicker('tasks-filter-assignee', s.filterAssignee, assigneeFilterOptions(meta), 'All assignees', 'Filter by assignee')
    + renderPicker('tasks-filter-priority', s.filterPriority, priorityFilterOptions(), 'All priorities', 'Filter by priority')
    + (hasProjects(meta) ? renderPicker('tasks-filter-project', s.filterProject, projectOptions({}, meta), 'All projects', 'Filter by project') : '')
    + tagFilterMarkup(s)
    + renderPicker('tasks-sort', s.sort || 'updated_desc', sortOptions(), 'Sort', 'Sort tasks')
    + '<div class="task-bookend-toggle" role="group" aria-label="Show or hide bookend columns">'
    + bookendButton('later', !s.hideLater, 'Later', 'bi-hourglass-split', 'tasksToggleHideLater')
    + bookendButton('done', !s.hideDone, 'Done', 'bi-check-circle', 'tasksToggleHideDone')
    + '</div>'
    + `<button type="button" id="tasks-clear-filters-btn" class="task-btn task-clear-filters" title="Clear all active filters" aria-label="Clear filters" onclick="tasksClearFilters()"${filterActive(s) ? '' : ' style="display:none"'}><i class="bi bi-x"></i> Clear filters</button>`
    + '<span class="task-spacer"></span>'
    + '<button type="button" class="task-icon-btn" title="Export tasks" aria-label="Export tasks" onclick="tasksOpenExport()"><i class="bi bi-box-arrow-up"></i></button>'
    + '<button type="button" class="task-icon-btn" title="Task settings" aria-label="Task settings" onclick="tasksOpenSettings()"><i class="bi bi-gear"></i></button>'
    + '</div>';
}

function updateClearButton() {
  const btn = document.getElementById('tasks-clear-filters-btn');
  if (btn) btn.style.display = filterActive(taskStore.get()) ? '' : 'none';
}

export function tasksOnSearchInput(event) {
  const text = String(event?.target?.value ?? '').trim();
  taskStore.set({ searchQuery: text });
  updateClearButton();
  if (searchTimer !== null) clearTimeout(searchTimer);
  searchTimer = setTimeout(() => {
    searchTimer = null;
    tasksReloadBoard();
  }, SEARCH_DEBOUNCE_MS);
}

export function tasksClearFilters() {
  if (searchTimer !== null) clearTimeout(searchTimer);
  searchTimer = null;
  taskStore.set({ filterPriority: '', filterAssignee: '', filterTags: [], filterTagMatch: 'any', filterProject: '', searchQuery: '' });
  tasksRenderPanel();
  return tasksReloadBoard();
}

function toggleBookend(field, key) {
  const hidden = !taskStore.get()[field];
  taskStore.set({ [field]: hidden });
  writeSetting(key, hidden ? '1' : '0');
  tasksRenderPanel();
}
export const tasksToggleHideDone = () => toggleBookend('hideDone', 'bf_tasks_hide_done');
export const tasksToggleHideLater = () => toggleBookend('hideLater', 'bf_tasks_hide_later');

// ---- the tag multi-select ----

function drawTagOptions() {
  const host = document.getElementById('tasks-filter-tag-options');
  if (!host) return;
  const s = taskStore.get();
  const search = document.getElementById('tasks-filter-tag-search')?.value ?? '';
  const { empty, rows } = tagFilterRows(s.meta?.tags, s.filterTags, search);
  host.innerHTML = empty
    ? `<div class="task-muted task-tagfilter-empty">${escapeHtml(empty)}</div>`
    : rows.map((r) => `<div class="task-picker-option task-tagfilter-option${r.active ? ' active' : ''}" data-tag="${escapeHtml(r.tag)}" role="option" aria-selected="${r.active}">`
      + `<i class="bi ${r.active ? 'bi-check-lg' : 'bi-dot'}"></i> ${escapeHtml(r.tag)}</div>`).join('');
}

function refreshTagFilter(picker) {
  const s = taskStore.get();
  const label = tagFilterLabel(s.filterTags);
  picker.querySelector('.task-picker-trigger-label').innerHTML = label ? escapeHtml(label) : '<span class="task-muted">All tags</span>';
  picker.querySelector('.task-tagfilter-clear').style.display = s.filterTags.length ? '' : 'none';
  drawTagOptions();
  updateClearButton();
}

function openTagFilter(picker, trigger) {
  closeAllPickers('tasks-filter-tag');
  picker.classList.add('open');
  trigger.setAttribute('aria-expanded', 'true');
  const search = document.getElementById('tasks-filter-tag-search');
  search.value = '';
  // The options are drawn before the menu is measured: measured first, the
  // menu is as tall as its last drawing (empty at the first opening), and a
  // long tag list would then open past the window's bottom.
  refreshTagFilter(picker);
  const menu = picker.querySelector('.task-tagfilter-menu');
  const flip = tagMenuFlip(trigger.getBoundingClientRect(), { width: menu.offsetWidth, height: menu.offsetHeight },
    { width: window.innerWidth, height: window.innerHeight });
  picker.classList.toggle('task-tagfilter-flip-x', flip.x);
  picker.classList.toggle('task-tagfilter-flip-y', flip.y);
  setTimeout(() => search.focus(), 0);
}

function wireTagFilter() {
  const picker = document.getElementById('tasks-filter-tag');
  if (!picker) return;
  const trigger = picker.querySelector('.task-picker-trigger');
  trigger.addEventListener('click', (e) => {
    e.stopPropagation();
    if (picker.classList.contains('open')) {
      picker.classList.remove('open');
      trigger.setAttribute('aria-expanded', 'false');
    } else openTagFilter(picker, trigger);
  });
  const menu = picker.querySelector('.task-tagfilter-menu');
  menu.addEventListener('click', (e) => {
    e.stopPropagation();
    const s = taskStore.get();
    const mode = e.target.closest('[data-mode]');
    if (mode) {
      const value = mode.getAttribute('data-mode');
      if (value === s.filterTagMatch) return;
      taskStore.set({ filterTagMatch: value });
      for (const b of menu.querySelectorAll('[data-mode]')) b.classList.toggle('active', b === mode);
      menu.querySelector('.task-tagfilter-caption').textContent = value === 'all' ? 'match all selected tags' : 'match any selected tag';
      if (s.filterTags.length) tasksReloadBoard();
      return;
    }
    let next = null;
    if (e.target.closest('.task-tagfilter-clear')) next = [];
    const option = e.target.closest('.task-tagfilter-option');
    if (option) next = toggleTag(s.filterTags, option.getAttribute('data-tag'));
    if (next === null) return;
    taskStore.set({ filterTags: next });
    refreshTagFilter(picker);
    tasksReloadBoard();
  });
  menu.querySelector('#tasks-filter-tag-search').addEventListener('input', drawTagOptions);
}

// Wired after each panel render.
export function wireToolbar() {
  const filterPicker = (id, field) => wirePicker(id, (value) => {
    taskStore.set({ [field]: value });
    const options = { 'tasks-filter-assignee': assigneeFilterOptions, 'tasks-filter-priority': priorityFilterOptions, 'tasks-filter-project': () => projectOptions() }[id]();
    setPickerValue(id, value, options);
    updateClearButton();
    tasksReloadBoard();
  });
  filterPicker('tasks-filter-assignee', 'filterAssignee');
  filterPicker('tasks-filter-priority', 'filterPriority');
  filterPicker('tasks-filter-project', 'filterProject');
  wirePicker('tasks-sort', (value) => {
    const sort = normaliseSort(value);
    taskStore.set({ sort });
    writeSetting('bf_tasks_sort', sort);
    setPickerValue('tasks-sort', sort, sortOptions());
    tasksReloadBoard();
  });
  wireTagFilter();
}
