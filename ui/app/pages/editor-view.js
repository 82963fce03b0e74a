// The editor pane's markup: header, title, slug, actions, public link,
// referencing tasks, and the preview or the editing area.
import { escapeHtml, safeHref } from '../core/text.js';
import { MARKDOWN_HOST_ATTR } from '../core/markup.js';
import { renderMarkdownDocument } from '../core/sanitize.js';
import { SAVE_LABELS } from './autosave.js';
import { SLUG_INPUT_MAX, TITLE_MAX, deleteBlockedReason } from './rules.js';
import { editorRuntime, pageStore } from './store.js';

export const speechRecognitionClass = () => globalThis.SpeechRecognition || globalThis.webkitSpeechRecognition || null;

export const emptyPaneMarkup = () => `<div class="pg-empty-pane">
    <i class="bi bi-journal-text"></i>
    <p>Select a page on the left, or click <b>New page</b> to start.</p>
  </div>`;

const button = (cls, title, icon, label, onclick, extra = '') => `<button type="button" class="pg-btn ${cls}" title="${escapeHtml(title)}" onclick="${onclick}"${extra}><i class="bi ${icon}"></i>${label ? `<span>${escapeHtml(label)}</span>` : ''}</button>`;

export function saveStateMarkup(state) {
  return `<span id="pg-savestate" class="pg-savestate ${state}">${SAVE_LABELS[state] || ''}</span>`;
}

function actionRow(page, s) {
  const rt = editorRuntime;
  const out = [];
  out.push(button('pg-project-btn', 'Project', 'bi-folder2', page.project?.name || 'Add to Project', 'pagesDesktopOpenProjectPicker(event)'));
  out.push(s.preview
    ? button('pg-preview-btn', 'Edit', 'bi-pencil', 'Edit', 'pagesTogglePreview()')
    : button('pg-preview-btn', 'Preview', 'bi-eye', 'Preview', 'pagesTogglePreview()'));
  if (!rt.richEditorFailed && !s.preview) {
    out.push(rt.rawMode
      ? button('pg-raw-btn', 'Switch to the rich editor', 'bi-type', 'Rich editor', 'pagesToggleRawMode()')
      : button('pg-raw-btn', 'Edit raw markdown', 'bi-markdown', 'Markdown', 'pagesToggleRawMode()'));
  }
  out.push(s.focus
    ? button('pg-focus-btn', 'Exit focus mode', 'bi-fullscreen-exit', 'Exit focus', 'pagesToggleFocus()')
    : button('pg-focus-btn', 'Focus mode', 'bi-arrows-fullscreen', 'Focus', 'pagesToggleFocus()'));
  out.push(button('pg-share-btn', page.is_public ? 'Unshare' : 'Share', 'bi-share', page.is_public ? 'Unshare' : 'Share', 'pagesToggleShare()'));
  out.push(button('pg-global-btn', page.is_global ? 'Unset global' : 'Make global', 'bi-globe2', page.is_global ? 'Unset global' : 'Make global', 'pagesToggleGlobal()'));
  const blocked = deleteBlockedReason(page);
  out.push(button('pg-delete-btn pg-danger', blocked || 'Delete page', 'bi-trash', 'Delete', 'pagesDelete()', blocked ? ' disabled' : ''));
  return `<div class="pg-actions">${out.join('')}</div>`;
}

function shareRow(page) {
  if (!page.is_public || !page.share_url) return '';
  return `<div class="pg-share-row">Public link: <a href="${escapeHtml(safeHref(page.share_url))}" class="pg-share-link" onclick="event.preventDefault(); event.stopPropagation(); pagesOpenShareUrl()">${escapeHtml(page.share_url)}</a>
      <a href="#" class="pg-share-copy" onclick="event.preventDefault(); pagesCopyShareUrl()">Copy</a></div>`;
}

function tasksRow(page) {
  const tasks = Array.isArray(page.referencing_tasks) ? page.referencing_tasks.filter((t) => t && t.id != null) : [];
  if (!tasks.length) return '';
  const chips = tasks.map((t) => `<button type="button" class="pg-task-chip" title="${escapeHtml(t.title)}" data-pg-task="${escapeHtml(String(t.id))}">${escapeHtml(String(t.id))}</button>`).join('');
  return `<div class="pg-tasks"><div class="pg-tasks-label">Tasks referencing this page</div><div class="pg-task-chips">${chips}</div></div>`;
}

function editingArea(page) {
  const rt = editorRuntime;
  const raw = rt.rawMode || rt.richEditorFailed;
  const mic = speechRecognitionClass()
    ? `<button type="button" id="pg-content-mic" class="pg-tool-btn${rt.recognition ? ' recording' : ''}" title="${rt.recognition ? 'Stop dictation' : 'Dictate'}" onclick="pagesToggleContentDictation()"><i class="bi ${rt.recognition ? 'bi-stop-circle' : 'bi-mic'}"></i></button>`
    : '';
  return `<div class="pg-editor-area">
      <div class="pg-tools">
        <button type="button" id="pg-content-undo" class="pg-tool-btn${rt.undoContent === null ? ' hidden' : ''}" title="Undo improve" onclick="pagesUndoImproveContent()"><i class="bi bi-arrow-counterclockwise"></i></button>
        <button type="button" id="pg-content-improve" class="pg-tool-btn" title="Improve with AI" onclick="pagesImproveContent()"><i class="bi bi-stars"></i></button>
        ${mic}
      </div>
      <div id="pg-crepe-mount" class="pg-crepe-mount pg-doc${raw ? ' hidden' : ''}" ${MARKDOWN_HOST_ATTR}></div>
      <textarea id="pg-content" class="pg-content${raw ? '' : ' hidden'}" spellcheck="true" placeholder="Write in Markdown…" oninput="pagesOnContentInput(this)">${escapeHtml(page.content ?? '')}</textarea>
    </div>`;
}

export function editorPaneMarkup() {
  const s = pageStore.get();
  const page = s.current;
  if (!page) return emptyPaneMarkup();
  const listTip = s.listCollapsed ? 'Show page list' : 'Hide page list';
  const body = s.preview
    ? `<div id="pg-preview" class="pg-preview pg-doc" ${MARKDOWN_HOST_ATTR}>${renderMarkdownDocument(page.content ?? '')}</div>`
    : editingArea(page);
  return `<div class="pg-editor-head">
      <button type="button" class="pg-icon-btn pg-list-toggle" title="${listTip}" aria-label="${listTip}" onclick="pagesToggleListPane()"><i class="bi ${s.listCollapsed ? 'bi-layout-sidebar' : 'bi-layout-sidebar-inset'}"></i></button>
      ${saveStateMarkup(s.saveState)}
      <span class="pg-head-fill"></span>
      <button type="button" class="pg-icon-btn" title="Close" aria-label="Close" onclick="pagesBack()"><i class="bi bi-x-lg"></i></button>
    </div>
    <input id="pg-title" class="pg-title" type="text" placeholder="Untitled" maxlength="${TITLE_MAX}" value="${escapeHtml(page.title ?? '')}" oninput="pagesOnTitleInput(this)">
    <div class="pg-slug-row"><label for="pg-slug">Slug:</label><input id="pg-slug" class="pg-slug" type="text" maxlength="${SLUG_INPUT_MAX}" value="${escapeHtml(page.slug ?? '')}" oninput="pagesOnSlugInput(this)" onchange="pagesFlushSave()"></div>
    ${actionRow(page, s)}
    ${shareRow(page)}
    ${tasksRow(page)}
    ${body}`;
}
