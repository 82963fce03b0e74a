import { describe, expect, it } from 'vitest';
import { createTaskTicker, formatCountdown } from '../../app/tasks/ticker.js';

describe('the one-second ticker', () => {
  it.each([[65_000, '1:05'], [1, '0:01'], [600_000, '10:00'], [59_001, '1:00']])('%i ms left shows %s', (ms, text) => {
    expect(formatCountdown(ms)).toBe(text);
  });

  it('counts down warm-ups and reloads the board every 12 ticks on the tasks panel', () => {
    const now = Date.parse('2026-01-01T00:00:00Z');
    document.body.innerHTML = `<span class="task-warmup-countdown" data-activate-at="${new Date(now + 65_000).toISOString()}"></span>
      <span class="task-warmup-label">Starts in <span class="task-warmup-countdown" data-activate-at="${new Date(now - 1).toISOString()}"></span></span>`;
    let reloads = 0;
    let streamActive = false;
    const tick = createTaskTicker({
      onTasksPanel: () => true, streamActive: () => streamActive, isLoading: () => false,
      hasOpenTask: () => false, reloadBoard: () => { reloads += 1; }, refreshOpenRunState: () => {},
    });
    tick(now);
    expect(document.querySelector('.task-warmup-countdown').textContent).toBe('1:05');
    expect(document.querySelector('.task-warmup-label').textContent).toBe('Corvane starting…');
    for (let i = 0; i < 11; i++) tick(now);
    expect(reloads).toBe(1);
    streamActive = true;
    for (let i = 0; i < 24; i++) tick(now);
    expect(reloads).toBe(1);
  });
});

