// The description row: the field, the Markdown preview, improvement by the
// service's model with undo, and dictation where the web view offers it.
import { escapeHtml } from '../core/text.js';
import { showToast } from '../core/toast.js';
import { renderMarkdownWithMentions } from '../core/mentions.js';
import { MARKDOWN_HOST_ATTR } from '../core/markup.js';
import { errorMessage, tasksRequest } from './api.js';
import { taskStore } from './store.js';
import { caretAtEnd, fieldText, fillField, insertTextAtCaret, refreshEmpty } from './desc-field.js';
import { stripMentionTokens } from '../core/mentions.js';
import { attachMentionTypeahead } from '../core/mention-typeahead.js';
import { descMentionChosen } from './desc-mentions.js';

const field = () => document.getElementById('tasks-edit-desc');
const Recognition = () => globalThis.SpeechRecognition || globalThis.webkitSpeechRecognition || null;

let undoText = null;
let recognizer = null;

export const descText = () => fieldText(field());
export const descVisibleText = () => stripMentionTokens(descText());

export function descRowMarkup() {
  const mic = Recognition()
    ? '<button type="button" id="tasks-desc-mic" class="task-icon-btn" title="Dictate description" aria-label="Dictate description" onclick="tasksToggleDescDictation()"><i class="bi bi-mic"></i></button>'
    : '';
  return '<div class="task-desc-row"><label class="task-label">Description</label><span class="task-spacer"></span><div class="task-desc-tools">'
    + '<button type="button" id="tasks-desc-undo" class="task-icon-btn task-desc-undo" title="Undo improve" aria-label="Undo improve" hidden onclick="tasksUndoDescImprove()"><i class="bi bi-arrow-counterclockwise"></i></button>'
    + '<button type="button" id="tasks-desc-improve" class="task-icon-btn" title="Improve description with AI" aria-label="Improve description with AI" onclick="tasksImproveDescription()"><i class="bi bi-magic"></i></button>'
    + `${mic}</div><button type="button" id="tasks-desc-md-toggle" class="task-icon-btn" title="Render Markdown" aria-label="Render Markdown" aria-pressed="false" onclick="tasksToggleDescMarkdown()"><i class="bi bi-markdown"></i></button></div>`
    + '<div id="tasks-edit-desc" class="task-desc-field" contenteditable="true" role="textbox" aria-multiline="true" aria-label="Description" '
    + `data-placeholder="${escapeHtml('Details, links, acceptance criteria… (type @ to reference a task, page, file or repo)')}"></div>`
    + `<div id="tasks-desc-preview" class="task-desc-preview" role="button" tabindex="0" title="Edit description" ${MARKDOWN_HOST_ATTR} hidden onclick="tasksDescPreviewClick(event)"></div>`
    + '<div id="tasks-desc-mention-menu" class="task-mention-menu" hidden><div id="tasks-desc-mention-list"></div></div>';
}

export function wireDescTools({ onBlur, text = '' } = {}) {
  const el = field();
  if (!el) return;
  fillField(el, text);
  attachMentionTypeahead(el, document.getElementById('tasks-desc-mention-menu'), document.getElementById('tasks-desc-mention-list'), { onSelect: descMentionChosen });
  el.addEventListener('input', tasksOnDescInput);
  el.addEventListener('blur', () => onBlur?.());
}

function hideUndo() {
  undoText = null;
  const btn = document.getElementById('tasks-desc-undo');
  if (btn) {
    btn.hidden = true;
    btn.classList.remove('is-shown');
  }
}

export function tasksOnDescInput() {
  hideUndo();
  const el = field();
  if (el) refreshEmpty(el);
}

export function tasksToggleDescMarkdown() {
  const toggle = document.getElementById('tasks-desc-md-toggle');
  const preview = document.getElementById('tasks-desc-preview');
  const el = field();
  const tools = document.querySelector('.task-desc-tools');
  if (!toggle || !preview || !el) return;
  const on = !toggle.classList.contains('is-on');
  toggle.classList.toggle('is-on', on);
  toggle.setAttribute('aria-pressed', String(on));
  toggle.title = on ? 'Editing (raw)' : 'Render Markdown';
  toggle.innerHTML = `<i class="bi ${on ? 'bi-markdown-fill' : 'bi-markdown'}"></i>`;
  preview.innerHTML = on ? renderMarkdownWithMentions(descText()) : '';
  // The preview is one control (it goes back to editing, by Enter or Space
  // too): what it renders takes no Tab stop of its own.
  for (const inner of preview.querySelectorAll('a[href], button, input, [tabindex]')) inner.tabIndex = -1;
  preview.hidden = !on;
  el.hidden = on;
  if (tools) tools.hidden = on;
}

export function tasksDescPreviewClick() {
  tasksToggleDescMarkdown();
  const el = field();
  if (el) caretAtEnd(el);
}

export async function tasksImproveDescription() {
  const btn = document.getElementById('tasks-desc-improve');
  if (!btn || btn.classList.contains('is-loading')) return;
  const current = descText();
  if (!current.trim()) {
    showToast('Write a description first.', 'info');
    return;
  }
  hideUndo();
  btn.classList.add('is-loading');
  try {
    const s = taskStore.get();
    const json = await tasksRequest('POST', '/app/tasks/improve-description', {
      description: current.trim(),
      title: (document.getElementById('tasks-edit-title')?.value ?? '').trim(),
      taskId: s.modalTask?.id ?? null,
    });
    const improved = typeof json?.improved === 'string' ? json.improved : '';
    if (improved && improved !== current && field()) {
      undoText = current;
      fillField(field(), improved);
      const undo = document.getElementById('tasks-desc-undo');
      if (undo) {
        undo.hidden = false;
        requestAnimationFrame(() => undo.classList.add('is-shown'));
      }
    }
  } catch (e) {
    showToast(errorMessage(e) || 'Could not improve the description', 'error');
  } finally {
    btn.classList.remove('is-loading');
  }
}

export function tasksUndoDescImprove() {
  const el = field();
  if (undoText === null || !el) return;
  fillField(el, undoText);
  hideUndo();
  el.focus();
}

function micIdle() {
  const mic = document.getElementById('tasks-desc-mic');
  if (!mic) return;
  mic.classList.remove('recording');
  mic.title = 'Dictate description';
  mic.setAttribute('aria-label', 'Dictate description');
  mic.innerHTML = '<i class="bi bi-mic"></i>';
}

export function stopDictation() {
  if (recognizer) {
    try { recognizer.stop(); } catch { /* already stopped */ }
  }
  recognizer = null;
  micIdle();
}

export function tasksToggleDescDictation() {
  const R = Recognition();
  if (!R) return;
  if (recognizer) {
    stopDictation();
    return;
  }
  const rec = new R();
  rec.lang = navigator.language || 'en-US';
  rec.interimResults = false;
  rec.continuous = true;
  rec.onresult = (event) => {
    const parts = [];
    for (let i = event.resultIndex; i < event.results.length; i++) {
      if (event.results[i].isFinal) parts.push(event.results[i][0].transcript);
    }
    const text = parts.join(' ').trim();
    const el = field();
    if (!text || !el) return;
    insertTextAtCaret(el, text);
    hideUndo();
  };
  // A stopped recognizer reports its end later, possibly after a new one
  // started: only the current one may put the button back.
  const ended = () => {
    if (recognizer !== rec) return;
    recognizer = null;
    micIdle();
  };
  rec.onerror = ended;
  rec.onend = ended;
  try {
    rec.start();
  } catch {
    micIdle();
    return;
  }
  recognizer = rec;
  const mic = document.getElementById('tasks-desc-mic');
  if (mic) {
    mic.classList.add('recording');
    mic.title = 'Stop dictation';
    mic.setAttribute('aria-label', 'Stop dictation');
    mic.innerHTML = '<i class="bi bi-stop-fill"></i>';
  }
}

export function forgetDescState() {
  stopDictation();
  undoText = null;
}
