// The task board's share of the page's one-second ticker: warm-up
// countdowns, and the two slow refreshes that stand in for the change
// stream while it is down. The tasks feature hooks `tick` to it.
const BOARD_RELOAD_TICKS = 12;
const OPEN_TASK_TICKS = 4;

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

// `board` tells the ticker about the board: {onTasksPanel(), streamActive(),
// isLoading(), hasOpenTask(), reloadBoard(), refreshOpenRunState()}.
export function createTaskTicker(board) {
  let boardCounter = 0;
  let openTaskCounter = 0;
  return function tick(now = Date.now()) {
    const countdowns = updateCountdowns(now);
    const warmups = countdowns + document.querySelectorAll('.task-warmup-running').length;
    const taskModal = document.getElementById('tasks-modal-overlay');

    if (warmups === 0) {
      boardCounter = 0;
    } else if (!board.streamActive() && board.onTasksPanel() && !taskModal && board.isLoading() !== true) {
      boardCounter += 1;
      if (boardCounter >= BOARD_RELOAD_TICKS) {
        boardCounter = 0;
        board.reloadBoard();
      }
    }

    if (taskModal && board.onTasksPanel() && board.hasOpenTask() === true) {
      openTaskCounter += 1;
      if (openTaskCounter >= OPEN_TASK_TICKS) {
        openTaskCounter = 0;
        board.refreshOpenRunState();
      }
    } else {
      openTaskCounter = 0;
    }
  };
}
