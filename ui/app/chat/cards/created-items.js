// Chips for the tasks and pages a reply created, opening them in their
// panels, and the project a task proposal was committed to.
import { escapeHtml } from '../../core/text.js';
import { callHandler } from '../../core/registry.js';
import { copyToClipboard } from '../../core/clipboard.js';
import { showToast } from '../../core/toast.js';
import { switchPanel } from '../../shell/panels.js';

const idOf = (v) => (v === undefined || v === null ? '' : String(v));

export function tasksCreatedMarkup(msg) {
  const list = Array.isArray(msg.tasksCreated) ? msg.tasksCreated : [];
  if (!list.length) return '';
  return `<div class="qc-created">${list.map((t) => {
    const id = escapeHtml(idOf(t?.id));
    const title = t?.title ? ` title="${escapeHtml(t.title)}"` : '';
    return `<span class="qc-task-chip"><button type="button" class="qc-chip-open" data-task-id="${id}"${title} onclick="quickChatOpenTask(this.dataset.taskId)">`
      + `<i class="bi bi-check2-square"></i> View Task ${id}</button>`
      + `<button type="button" class="qc-chip-copy" data-task-id="${id}" title="Copy task ID" aria-label="Copy task ID" onclick="quickChatCopyTaskId(this.dataset.taskId)"><i class="bi bi-clipboard"></i></button></span>`;
  }).join('')}</div>`;
}

export function pagesCreatedMarkup(msg) {
  const list = Array.isArray(msg.pagesCreated) ? msg.pagesCreated : [];
  if (!list.length) return '';
  return `<div class="qc-created">${list.map((p) => {
    const id = escapeHtml(idOf(p?.id));
    const title = p?.title ? ` title="${escapeHtml(p.title)}"` : '';
    return `<span class="qc-page-chip"><button type="button" class="qc-chip-open" data-page-id="${id}"${title} onclick="quickChatOpenPage(this.dataset.pageId)">`
      + `<i class="bi bi-file-earmark-text"></i> View Page ${escapeHtml(p?.slug || idOf(p?.id))}</button>`
      + `<button type="button" class="qc-chip-copy" data-page-url="${escapeHtml(p?.url)}" title="Copy page link" aria-label="Copy page link" onclick="quickChatCopyPageLink(this.dataset.pageUrl)"><i class="bi bi-clipboard"></i></button></span>`;
  }).join('')}</div>`;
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
