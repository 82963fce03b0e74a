// The one-second ticker: agent warm-up countdowns and the two slow
// refreshes of the task board that ride on it.
import { pageState } from '../core/state.js';
import { callFeature, callFeatureQuietly } from '../core/features.js';

const BOARD_RELOAD_TICKS = 12;
const OPEN_TASK_TICKS = 4;

let boardCounter = 0;
let openTaskCounter = 0;

export function formatCountdown(ms) {
  const total = Math.ceil(ms / 1000);
  const minutes = Math.floor(total / 60);
  const seconds = total % 60;
  return `${minutes}:${String(seconds).padStart(2, '0')}`;
}

function updateCountdowns(now) {
  const countdowns = document.querySelectorAll('.task-warmup-countdown[data-activate-at]');
  for (const el of countdowns) {
    const at = Date.parse(el.getAttribute('data-activate-at'));
    const left = Number.isNaN(at) ? 0 : at - now;
    if (left > 0) {
      el.textContent = formatCountdown(left);
    } else {
      const label = el.closest('.task-warmup-label');
      if (label) label.textContent = 'Corvane starting…';
      else el.textContent = 'starting…';
    }
  }
  return countdowns.length;
}

export function tick(now = Date.now()) {
  const countdowns = updateCountdowns(now);
  const warmups = countdowns + document.querySelectorAll('.task-warmup-running').length;
  const taskModal = document.getElementById('tasks-modal-overlay');

  if (warmups === 0) {
    boardCounter = 0;
  } else if (!pageState.tasksStreamActive && pageState.panel === 'tasks' && !taskModal &&
             callFeature('tasksIsLoading') !== true) {
    boardCounter += 1;
    if (boardCounter >= BOARD_RELOAD_TICKS) {
      boardCounter = 0;
      callFeatureQuietly('tasksReloadBoard');
    }
  }

  if (taskModal && pageState.panel === 'tasks' && callFeature('tasksHasOpenTask') === true) {
    openTaskCounter += 1;
    if (openTaskCounter >= OPEN_TASK_TICKS) {
      openTaskCounter = 0;
      callFeatureQuietly('tasksRefreshOpenRunState');
    }
  } else {
    openTaskCounter = 0;
  }
}

export function startTicker() {
  return setInterval(() => {
    try {
      tick();
    } catch (e) {
      console.error('[BF] ticker failed:', e);
    }
  }, 1000);
}
