// A card dropped on the board: what it asks of the service, the requests,
// and the feedback.
import { tasksRequest, taskPath, tasksShowBoardError, tasksSuppressEcho, errorMessage } from './api.js';
import { findTask, taskStore } from './store.js';
import { planDrop } from './position.js';
import { noteDragEnd, whileDropping } from './drag.js';
import { tasksDragToast } from './drag-toast.js';
import { recountColumns } from './reconcile.js';
import { statusLabel } from './vocabulary.js';

function positionOf(card) {
  const task = card ? findTask(card.getAttribute('data-task-id')) : null;
  return task && typeof task.position === 'number' ? task.position : null;
}

function cardsAround(item) {
  let before = item.previousElementSibling;
  while (before && !before.classList.contains('task-card')) before = before.previousElementSibling;
  const following = [];
  for (let el = item.nextElementSibling; el; el = el.nextElementSibling) {
    if (!el.classList.contains('task-card')) continue;
    const task = findTask(el.getAttribute('data-task-id'));
    following.push({ id: task ? task.id : null, position: task && typeof task.position === 'number' ? task.position : null });
  }
  return { previous: positionOf(before), following };
}

// evt: SortableJS's end event {item, from, to, oldIndex, newIndex}.
export async function handleDrop(evt, { board, reloadBoard }) {
  noteDragEnd();
  const item = evt.item;
  const taskId = item?.getAttribute('data-task-id');
  if (!taskId) return;
  const fromStatus = evt.from?.getAttribute('data-status');
  const newStatus = evt.to?.getAttribute('data-status');
  if (evt.from === evt.to && evt.oldIndex === evt.newIndex) return;
  if (board) recountColumns(board);

  const { previous, following } = cardsAround(item);
  const plan = planDrop({
    fromStatus, toStatus: newStatus, oldIndex: evt.oldIndex, newIndex: evt.newIndex,
    sort: taskStore.get().sort, previous, following,
  });
  if (!plan) return;
  const { moved, reordered, position, shifts } = plan;
  console.log('[BF] [tasks drag]', { taskId, fromStatus, newStatus, oldIndex: evt.oldIndex, newIndex: evt.newIndex, newPosition: position });
  const announce = moved || reordered;
  if (announce) tasksDragToast('Moving task…', 'info');

  await whileDropping(async () => {
    try {
      if (moved) await tasksRequest('POST', `${taskPath(taskId)}/move`, { status: newStatus });
      if (reordered) {
        await tasksRequest('POST', `${taskPath(taskId)}/reorder`, { position });
        // Cards below that shared the spot are pushed down to keep the order.
        for (const shift of shifts) {
          await tasksRequest('POST', `${taskPath(shift.id)}/reorder`, { position: shift.position });
        }
      }
      if (announce) tasksSuppressEcho();
      await reloadBoard();
      if (moved) tasksDragToast(`Moved to ${statusLabel(newStatus)}`, 'success');
      else if (reordered) tasksDragToast('Task reordered', 'success');
    } catch (e) {
      tasksShowBoardError(`Drag failed: ${errorMessage(e)}`);
      await reloadBoard();
      if (announce) tasksDragToast('Could not move task', 'error');
    }
  });
}
