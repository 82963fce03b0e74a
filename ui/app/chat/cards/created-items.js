// Chips for the tasks and pages a reply created, opening them in their
// panels, and the project a task proposal was committed to.
import { escapeHtml } from '../../core/text.js';
import { callHandler } from '../../core/registry.js';
import { copyToClipboard } from '../../core/clipboard.js';
import { showToast } from '../../core/toast.js';
import { switchPanel } from '../../shell/panels.js';

const idOf = (v) => (v === undefined || v === null ? '' : String(v));

// One chip: open the item, or copy its id or link.
function chipMarkup({ cls, icon, label, title, open, copy }) {
  const titleAttr = title ? ` title="${escapeHtml(title)}"` : '';
  return `<span class="${cls}"><button type="button" class="qc-chip-open" data-chip-id="${escapeHtml(open.id)}"${titleAttr} onclick="${open.call}(this.dataset.chipId)">`
    + `<i class="bi ${icon}"></i> ${escapeHtml(label)}</button>`
    + `<button type="button" class="qc-chip-copy" data-chip-copy="${escapeHtml(copy.text)}" title="${copy.label}" aria-label="${copy.label}" onclick="${copy.call}(this.dataset.chipCopy)"><i class="bi bi-clipboard"></i></button></span>`;
}

const chipRow = (list, chip) => (list.length ? `<div class="qc-created">${list.map(chip).join('')}</div>` : '');

export function tasksCreatedMarkup(msg) {
  return chipRow(Array.isArray(msg.tasksCreated) ? msg.tasksCreated : [], (t) => chipMarkup({
    cls: 'qc-task-chip', icon: 'bi-check2-square', label: `View Task ${idOf(t?.id)}`, title: t?.title,
    open: { id: idOf(t?.id), call: 'quickChatOpenTask' },
    copy: { text: idOf(t?.id), label: 'Copy task ID', call: 'quickChatCopyTaskId' },
  }));
}

export function pagesCreatedMarkup(msg) {
  return chipRow(Array.isArray(msg.pagesCreated) ? msg.pagesCreated : [], (p) => chipMarkup({
    cls: 'qc-page-chip', icon: 'bi-file-earmark-text', label: `View Page ${p?.slug || idOf(p?.id)}`, title: p?.title,
    open: { id: idOf(p?.id), call: 'quickChatOpenPage' },
    copy: { text: idOf(p?.url), label: 'Copy page link', call: 'quickChatCopyPageLink' },
  }));
}

export async function quickChatOpenTask(id) {
  if (!idOf(id)) return;
  await switchPanel('tasks');
  callHandler('tasksOpenEditor', idOf(id));
}

export async function quickChatOpenPage(id) {
  if (!idOf(id)) return;
  await switchPanel('pages');
  callHandler('pagesOpen', idOf(id), { collapseList: true });
}

export function quickChatOpenProject(id) {
  if (!idOf(id)) return;
  callHandler('projectsOpenDashboard', idOf(id));
}

// A copy is reported done only when the text reached the clipboard.
async function copyAndTell(text, done) {
  if (await copyToClipboard(text)) showToast(done, 'success');
  else showToast('Could not copy to the clipboard', 'error');
}

export const quickChatCopyTaskId = (id) => copyAndTell(idOf(id), 'Copied task ID');
export const quickChatCopyPageLink = (url) => copyAndTell(idOf(url), 'Copied page link');
