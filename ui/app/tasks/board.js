// The Tasks panel: its skeleton, the board's columns, full reloads and
// live reconciliation, the Later peek and the board's clicks.
import { pageState } from '../core/state.js';
import { showToast } from '../core/toast.js';
import { fetchTaskList, tasksShowBoardError, errorMessage } from './api.js';
import { columnsMarkup } from './card.js';
import { clickSwallowed, createDragControllers, dragUnderWay } from './drag.js';
import { handleDrop } from './drop.js';
import { taskHub } from './hub.js';
import { reconcileBoard } from './reconcile.js';
import { ensureTaskStyles } from './styles.js';
import { taskStore } from './store.js';

const PEEK_PX = 44;
const COPY_MARK_MS = 1500;

const boardView = (s = taskStore.get()) => ({
  meta: s.meta, showProjectBadge: s.showProjectBadge, hideDone: s.hideDone, hideLater: s.hideLater,
});

export const boardElement = () => document.getElementById('tasks-board');

export function panelMarkup(s = taskStore.get()) {
  return '<div id="task-root" class="task-root">'
    + '<div class="task-header"><h2 class="panel-title">Tasks</h2><div class="task-header-actions">'
    + '<button type="button" class="btn-icon-action task-refresh-btn" title="Refresh" aria-label="Refresh" onclick="tasksBoot()"><i class="bi bi-arrow-clockwise"></i></button>'
    + '<button type="button" class="btn-primary task-new-btn" onclick="tasksOpenEditor()"><i class="bi bi-plus-lg"></i> New Task</button>'
    + '</div></div>'
    + '<p class="panel-subtitle task-subtitle">Team-shared kanban for agents and humans. Agents move work to <strong>Verify</strong> when they finish — you do the final review to mark Done.</p>'
    + taskHub.toolbarMarkup()
    + '<div id="tasks-error" class="task-error hidden" role="alert"></div>'
    + `<div id="tasks-board" class="task-board">${columnsMarkup(s.tasks, boardView(s))}</div>`
    + '<div id="task-shortcuts-host"></div>'
    + '</div>';
}

// The panel router's first paint: the board from the list at hand.
export function renderTasksPanel() {
  ensureTaskStyles();
  return panelMarkup();
}

// Wires what the markup needs once it is in the page.
export function wireBoard() {
  const board = boardElement();
  if (!board) return;
  createDragControllers(board, (evt) => handleDrop(evt, { board: boardElement(), reloadBoard: tasksReloadBoard }));
  wireBoardClick(board);
}

// Redraws the board through `draw` and puts back each column's scroll and
// the board's horizontal scroll (the latter only when it was not 0).
function keepingScroll(draw) {
  const old = boardElement();
  const scrolls = new Map([...(old?.querySelectorAll('.task-col-body') ?? [])].map((b) => [b.getAttribute('data-status'), b.scrollTop]));
  const boardScroll = old ? old.scrollLeft : 0;
  draw();
  const board = boardElement();
  if (!board) return;
  for (const body of board.querySelectorAll('.task-col-body')) {
    const top = scrolls.get(body.getAttribute('data-status'));
    if (top) body.scrollTop = top;
  }
  if (boardScroll !== 0) board.scrollLeft = boardScroll;
}

export function tasksRenderPanel() {
  const host = document.getElementById('main-content');
  if (pageState.panel !== 'tasks' || !host) return;
  ensureTaskStyles();
  keepingScroll(() => {
    host.innerHTML = panelMarkup();
  });
  taskHub.wireToolbar();
  wireBoard();
  taskHub.renderShortcutsCard();
  applyLaterPeek();
}

// Fetches the list and renders the columns anew (scroll positions kept).
// Failures go to the board's error line; the board keeps its cards.
export async function tasksReloadBoard() {
  let tasks;
  try {
    tasks = await fetchTaskList();
  } catch (e) {
    tasksShowBoardError(errorMessage(e));
    return false;
  }
  if (tasks) renderColumns();
  return true;
}

export function renderColumns() {
  const board = boardElement();
  if (!board) return;
  ensureTaskStyles();
  keepingScroll(() => {
    board.innerHTML = columnsMarkup(taskStore.get().tasks, boardView());
  });
  wireBoard();
  applyLaterPeek();
}

// Fetches the list and brings the rendered board to it in place.
export async function tasksLiveRefresh() {
  let tasks;
  try {
    tasks = await fetchTaskList();
  } catch (e) {
    tasksShowBoardError(errorMessage(e));
    return false;
  }
  if (tasks) tasksReconcileBoard();
  return true;
}

export function tasksReconcileBoard() {
  const board = boardElement();
  if (!board) {
    renderColumns();
    return;
  }
  if (dragUnderWay()) return;
  if (!reconcileBoard(board, taskStore.get().tasks, boardView())) renderColumns();
}

// Once per page life, and not while Later is hidden: scroll the board so
// only the last strip of the Later column shows at the left edge.
export function applyLaterPeek() {
  const s = taskStore.get();
  if (s.boardPeeked || s.hideLater) return;
  const board = boardElement();
  const later = board?.querySelector('.task-col[data-status="later"]');
  if (!board || !later) return;
  board.scrollLeft = Math.max(0, later.offsetWidth - PEEK_PX);
  taskStore.set({ boardPeeked: true });
}

async function copyText(text) {
  if (navigator.clipboard && window.isSecureContext) {
    await navigator.clipboard.writeText(text);
    return;
  }
  const area = document.createElement('textarea');
  area.value = text;
  area.readOnly = true;
  area.style.cssText = 'position:fixed;top:-1000px;left:0;opacity:0;';
  document.body.appendChild(area);
  area.select();
  try {
    if (!document.execCommand('copy')) throw new Error('copy refused');
  } finally {
    area.remove();
  }
}

async function copyId(chip) {
  const id = chip.getAttribute('data-copy-id') || '';
  try {
    await copyText(id);
    showToast(`Copied task ID ${id}`, 'success');
    chip.classList.add('task-card-id-success');
    setTimeout(() => chip.classList.remove('task-card-id-success'), COPY_MARK_MS);
  } catch {
    showToast('Could not copy task ID', 'error');
  }
}

const wiredBoards = new WeakSet();

function wireBoardClick(board) {
  if (wiredBoards.has(board)) return;
  wiredBoards.add(board);
  board.addEventListener('click', (e) => {
    const card = e.target?.closest?.('.task-card');
    if (!card || !board.contains(card)) return;
    const chip = e.target.closest('[data-copy-id]');
    if (chip) {
      e.preventDefault();
      e.stopPropagation();
      copyId(chip);
      return;
    }
    if (clickSwallowed()) {
      e.preventDefault();
      e.stopPropagation();
      return;
    }
    taskHub.openEditor(card.getAttribute('data-task-id'));
  });
}
