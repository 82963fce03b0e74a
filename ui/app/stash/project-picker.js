// "Add to Project": a floating list of the user's projects with a box per
// project; an item may be in several at once.
import { escapeHtml } from '../core/text.js';
import { showToast } from '../core/toast.js';
import { errorText } from '../bridge.js';
import { listProjectsForFilter, addStashToProject, removeStashFromProject } from '../projects/index.js';
import { projectsOf } from './logic.js';
import { openItem } from './view.js';

const PICKER_ID = 'st-projpicker';
let current = null; // {el, anchor, itemId, memberOf: Set, onDown, onKey}

// Where the list goes: 4 px below its button, kept inside the window.
export function pickerPosition(rect, width, height) {
  const top = Math.max(8, Math.min(rect.bottom + 4, height - 340));
  const left = Math.max(8, Math.min(rect.left, width - 290));
  return { top, left };
}

export function closeProjectPicker() {
  if (!current) return;
  document.removeEventListener('mousedown', current.onDown, true);
  document.removeEventListener('keydown', current.onKey, true);
  // Focus inside the removed list would be nowhere: back to its button, or
  // to the one that replaced it when a tick redrew the item.
  const { el, anchor } = current;
  const hadFocus = el.contains(document.activeElement);
  el.remove();
  current = null;
  if (hadFocus) (anchor.isConnected ? anchor : document.querySelector('[data-st-project]'))?.focus();
}

function rowMarkup(p, member) {
  const colour = typeof p.color === 'string' && p.color ? escapeHtml(p.color) : 'var(--accent)';
  return `<button type="button" class="st-pp-row" data-st-pp="${escapeHtml(p.id)}" role="menuitemcheckbox" aria-checked="${member}">
    <span class="st-pp-dot" style="background:${colour}"></span><span class="st-pp-name">${escapeHtml(p.name) || 'Untitled'}</span>
    <i class="bi ${member ? 'bi-check-square-fill' : 'bi-square'} st-pp-box"></i></button>`;
}

function renderRows(projects) {
  if (!current) return;
  current.el.innerHTML = projects.length
    ? projects.map((p) => rowMarkup(p, current.memberOf.has(String(p.id)))).join('')
    : '<div class="st-pp-empty">No projects yet.</div>';
}

async function toggle(row) {
  if (!current) return;
  const picker = current;
  const projectId = row.getAttribute('data-st-pp');
  const member = picker.memberOf.has(projectId);
  try {
    if (member) await removeStashFromProject(projectId, picker.itemId);
    else await addStashToProject(projectId, picker.itemId);
  } catch (error) {
    showToast(errorText(error) || 'Could not update project.', 'error');
    return;
  }
  if (member) picker.memberOf.delete(projectId);
  else picker.memberOf.add(projectId);
  row.setAttribute('aria-checked', String(!member));
  const box = row.querySelector('.st-pp-box');
  if (box) box.className = `bi ${member ? 'bi-square' : 'bi-check-square-fill'} st-pp-box`;
  picker.onChange?.(picker.itemId);
}

// onChange(itemId): the item's projects changed.
export async function openProjectPicker(anchor, onChange) {
  const item = openItem();
  if (!item || !anchor) return;
  closeProjectPicker();
  const el = document.createElement('div');
  el.id = PICKER_ID;
  el.className = 'st-projpicker';
  el.setAttribute('role', 'menu');
  el.innerHTML = '<div class="st-pp-empty">Loading projects…</div>';
  const { top, left } = pickerPosition(anchor.getBoundingClientRect(), window.innerWidth, window.innerHeight);
  el.style.top = `${top}px`;
  el.style.left = `${left}px`;
  document.body.appendChild(el);
  const picker = {
    el,
    anchor,
    itemId: String(item.id),
    onChange,
    memberOf: new Set(projectsOf(item).map((p) => String(p.id))),
    onDown: (e) => {
      if (!el.contains(e.target) && !anchor.contains(e.target)) closeProjectPicker();
    },
    onKey: (e) => {
      if (e.key === 'Escape') {
        e.stopPropagation();
        closeProjectPicker();
      }
    },
  };
  current = picker;
  el.addEventListener('click', (e) => {
    const row = e.target.closest?.('[data-st-pp]');
    if (row) toggle(row);
  });
  document.addEventListener('mousedown', picker.onDown, true);
  document.addEventListener('keydown', picker.onKey, true);
  const projects = await listProjectsForFilter();
  if (current !== picker) return;
  renderRows(projects);
  // The list hangs at the end of the page, past what Tab reaches from its
  // button (and outside the item's dialog): the focus goes to its first row.
  if (document.activeElement === anchor) el.querySelector('[data-st-pp]')?.focus();
}

// A click on the same button closes the open list.
export function toggleProjectPicker(anchor, onChange) {
  if (current && current.anchor === anchor) closeProjectPicker();
  else openProjectPicker(anchor, onChange);
}
