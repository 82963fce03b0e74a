// The task proposal: starter tasks the assistant suggests for a project;
// the user removes what they do not want and creates the rest.
import { escapeHtml } from '../../core/text.js';
import { projectsRequest } from '../../core/proxy.js';
import { showToast } from '../../core/toast.js';
import { chatStore } from '../store.js';
import { committedCount, createdTasksText, createTasksLabel, remainingTasks, taskCommitBody } from './text-rules.js';
import { failureText, messageAt, redrawCards, shownConversationId } from './card-state.js';
import { useSuggestion } from './suggestions.js';

const KICKOFF = 'The tasks are created — what should I start with first?';

function committedMarkup(p) {
  let out = `<div class="qc-proposal-done"><i class="bi bi-check-circle"></i> <span>${escapeHtml(createdTasksText(p.committedCount || 0))}</span></div>`;
  if (p.projectId !== undefined && p.projectId !== null && p.projectId !== '') {
    out += `<button type="button" class="btn-secondary qc-proposal-open" data-project-id="${escapeHtml(p.projectId)}" onclick="quickChatOpenProject(this.dataset.projectId)">`
      + '<i class="bi bi-box-arrow-up-right"></i> Open project</button>';
  }
  return `<div class="qc-proposal qc-task-proposal is-committed">${out}</div>`;
}

export function taskProposalMarkup(msg, i) {
  const p = msg.taskProposal;
  if (!p || typeof p !== 'object' || !Array.isArray(p.tasks)) return '';
  if (p.committed) return committedMarkup(p);
  let out = '<div class="qc-proposal qc-task-proposal"><div class="qc-proposal-head"><i class="bi bi-kanban"></i> Suggested starter tasks</div>';
  if (p.pageId) {
    out += `<div class="qc-proposal-ref">📄 Reference: <button type="button" class="qc-link-btn" data-page-id="${escapeHtml(p.pageId)}" onclick="quickChatOpenPage(this.dataset.pageId)">${escapeHtml(p.pageTitle || 'Project brief')}</button></div>`;
  }
  out += '<div class="qc-proposal-tasks">';
  p.tasks.forEach((t, k) => {
    if (!t || t._removed) return;
    out += `<div class="qc-proposal-task"><div class="qc-proposal-task-text"><div class="qc-proposal-task-title">${escapeHtml(t.title)}</div>`
      + (t.description ? `<div class="qc-proposal-task-desc">${escapeHtml(t.description)}</div>` : '')
      + `</div><button type="button" class="qc-proposal-remove" title="Remove" aria-label="Remove" onclick="quickChatTaskPropDelete(${i}, ${k})"><i class="bi bi-x-lg"></i></button></div>`;
  });
  const n = remainingTasks(p).length;
  out += `</div><button type="button" class="btn-primary qc-proposal-create" onclick="quickChatTaskPropCreate(${i})"${n === 0 || p._committing ? ' disabled' : ''}>${createTasksLabel(n)}</button></div>`;
  return out;
}

export function quickChatTaskPropDelete(msgIndex, taskIndex) {
  const p = messageAt(msgIndex)?.taskProposal;
  const task = p?.tasks?.[Number(taskIndex)];
  if (!task || p.committed || p._committing) return;
  task._removed = true;
  redrawCards();
}

export async function quickChatTaskPropCreate(msgIndex) {
  const p = messageAt(msgIndex)?.taskProposal;
  if (!p || p.committed || p._committing || !p.projectId) return;
  const convId = shownConversationId();
  const body = taskCommitBody(p, convId);
  if (!body.tasks.length) return;
  p._committing = true;
  redrawCards();
  try {
    const answer = await projectsRequest('POST', `/app/projects/${encodeURIComponent(p.projectId)}/wizard/commit`, body);
    p._committing = false;
    p.committed = true;
    p.committedCount = committedCount(answer, body.tasks.length);
    redrawCards();
    if (!p.kickedOff && chatStore.get().wizardKickoffConvId !== shownConversationId()) {
      p.kickedOff = true;
      chatStore.set({ wizardKickoffConvId: shownConversationId() });
      useSuggestion(KICKOFF);
    }
  } catch (e) {
    p._committing = false;
    redrawCards();
    showToast(failureText(e) || 'Could not create tasks.', 'error');
  }
}
