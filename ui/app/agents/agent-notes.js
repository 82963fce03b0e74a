// An agent's notes: the dialog lists them, adds one and deletes one.
import { invoke, errorText } from '../bridge.js';
import { escapeHtml, describeError, relativeTime } from '../core/text.js';
import { showToast } from '../core/toast.js';
import { agentStore } from './store.js';
import { closeAgentMenus } from './agents-panel.js';

const field = (id) => document.getElementById(id);

export function openNotesModal(agentId) {
  closeAgentMenus();
  field('notes-agent-id').value = String(agentId);
  field('notes-new-input').value = '';
  field('notes-error').textContent = '';
  field('modal-agent-notes').classList.remove('hidden');
  return loadNotes(String(agentId));
}

function noteMarkup(agentId, note) {
  const meta = [escapeHtml(relativeTime(note.created_at)), note.created_by_email ? escapeHtml(note.created_by_email) : '']
    .filter(Boolean).join(' · ');
  const del = note.can_delete === false ? ''
    : `<button class="btn-icon-action note-delete" type="button" title="Delete note" data-note-delete="${escapeHtml(note.id)}" data-note-agent="${escapeHtml(agentId)}"><i class="bi bi-trash"></i></button>`;
  return `<div class="note-item"><div class="note-content">${escapeHtml(note.content)}</div><div class="note-meta"><span>${meta}</span>${del}</div></div>`;
}

let notesLoad = 0;

export async function loadNotes(agentId) {
  const list = field('notes-list');
  if (!list) return;
  const load = ++notesLoad;
  list.innerHTML = '<div class="text-muted">Loading…</div>';
  try {
    const result = await invoke('list_agent_notes', { agentId });
    if (load !== notesLoad) return;
    const notes = Array.isArray(result) ? result : Array.isArray(result?.notes) ? result.notes : [];
    agentStore.update((s) => ({ ...s, agentNotes: { ...s.agentNotes, [agentId]: notes } }));
    list.innerHTML = notes.length ? notes.map((n) => noteMarkup(agentId, n)).join('') : '<div class="text-muted">No notes yet.</div>';
  } catch (e) {
    if (load !== notesLoad) return;
    list.innerHTML = `<div class="notes-failure">${escapeHtml(describeError(e))}</div>`;
  }
}

export async function addNoteSubmit() {
  const agentId = field('notes-agent-id').value;
  const input = field('notes-new-input');
  const error = field('notes-error');
  const text = input.value.trim();
  if (!text) {
    error.textContent = 'Note text is required.';
    return;
  }
  const btn = field('notes-add-btn');
  btn.disabled = true;
  btn.textContent = 'Saving…';
  try {
    await invoke('create_agent_note', { agentId, text });
    input.value = '';
    error.textContent = '';
    await loadNotes(agentId);
  } catch (e) {
    error.textContent = describeError(e, 'Could not add the note.');
  } finally {
    btn.disabled = false;
    btn.textContent = 'Add Note';
  }
}

export async function deleteNote(agentId, noteId) {
  try {
    await invoke('delete_agent_note', { agentId: String(agentId), noteId: String(noteId) });
    await loadNotes(String(agentId));
  } catch (e) {
    showToast(`Failed to delete note: ${errorText(e)}`, 'error');
  }
}

// Enter without Shift in the note box adds the note.
export function onNoteKey(e) {
  if (e.target?.id !== 'notes-new-input' || e.key !== 'Enter' || e.shiftKey) return false;
  e.preventDefault();
  addNoteSubmit();
  return true;
}
