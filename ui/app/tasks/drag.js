// The drag controllers of the board's columns (SortableJS) and the drag
// state that clicks and live updates consult: a click right after a drop is
// swallowed, and live updates wait until a drag (and its requests) is over
// so they never fight the controllers' own transforms.
import Sortable from 'sortablejs';
import { taskStore } from './store.js';

const CLICK_AFTER_DROP_MS = 350;
const SETTLE_AFTER_DROP_MS = 400;

const state = { lastStart: 0, lastEnd: 0, dropsInFlight: 0 };

export const dragTimes = () => ({ ...state });

export function noteDragStart(now = Date.now()) {
  state.lastStart = now;
}

export function noteDragEnd(now = Date.now()) {
  state.lastEnd = now;
}

export const clickSwallowed = (now = Date.now()) => now - state.lastEnd < CLICK_AFTER_DROP_MS;

// Runs a drop's requests; live updates hold off until they are done, so a
// change event caused by the move cannot pull the card away from where it
// was dropped before the reorder has been stored.
export async function whileDropping(work) {
  state.dropsInFlight += 1;
  try {
    return await work();
  } finally {
    state.dropsInFlight -= 1;
  }
}

export function dragUnderWay(now = Date.now()) {
  if (document.querySelector('.task-card-ghost, .task-card-chosen, .task-card-drag')) return true;
  if (state.dropsInFlight > 0) return true;
  return state.lastStart > state.lastEnd || now - state.lastEnd < SETTLE_AFTER_DROP_MS;
}

// Destroys the controllers and whatever a cut-short drag left on the body.
export function destroyDragControllers() {
  for (const sortable of taskStore.get().sortables) {
    try {
      sortable.destroy();
    } catch {
      /* already gone with its element */
    }
  }
  taskStore.set({ sortables: [] });
  for (const el of document.querySelectorAll('.task-card-drag, .sortable-fallback, .sortable-drag')) {
    if (el.parentNode === document.body) el.remove();
  }
  document.body.classList.remove('sortable-fallback');
}

// One controller per rendered column body; `onDrop(evt)` gets SortableJS's
// end event.
export function createDragControllers(board, onDrop) {
  destroyDragControllers();
  const sortables = [];
  for (const body of board.querySelectorAll('.task-col-body')) {
    sortables.push(Sortable.create(body, {
      group: 'tasks',
      animation: 180,
      easing: 'cubic-bezier(0.2, 0, 0, 1)',
      forceFallback: true,
      fallbackOnBody: true,
      fallbackTolerance: 5,
      delay: 60,
      delayOnTouchOnly: true,
      direction: 'vertical',
      ghostClass: 'task-card-ghost',
      chosenClass: 'task-card-chosen',
      dragClass: 'task-card-drag',
      // While a drag runs nothing on the page is selectable.
      onStart: () => {
        noteDragStart();
        document.body.classList.add('sortable-fallback');
      },
      onEnd: (evt) => {
        document.body.classList.remove('sortable-fallback');
        onDrop(evt);
      },
    }));
  }
  taskStore.set({ sortables });
  return sortables;
}
