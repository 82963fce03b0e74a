import { describe, expect, it, vi, beforeEach, afterEach } from 'vitest';
import nodeConsole from 'node:console';
import { installBridge } from './bridge-double.js';
import { absoluteSessionUrl, afterWakeFailure } from '../../app/computer/session-rules.js';
import { computerPanelMarkup } from '../../app/computer/markup.js';
import { openComputer, turnOffComputer, leaveComputer, computerState, LOAD_TIMEOUT_MS, STATUS_EVERY_MS } from '../../app/computer/panel.js';

describe('computer rules', () => {
  it.each([
    ['s/abc', 'https://svc.example/', 'https://svc.example/s/abc'],
    ['/s/abc', 'https://svc.example', 'https://svc.example/s/abc'],
    ['//s', 'https://svc.example//', 'https://svc.example/s'],
    ['https://remote.example/v?t=1', 'https://svc.example', 'https://remote.example/v?t=1'],
  ])('session url %s on %s is %s', (url, base, out) => {
    expect(absoluteSessionUrl(url, base)).toBe(out);
  });

  it('a wake fails once silently, then gives up', () => {
    const first = afterWakeFailure({ autoRetried: false });
    expect(first.next).toBe('retry');
    expect(afterWakeFailure(first.state).next).toBe('give-up');
  });
});

describe('the computer panel', () => {
  let bridge;
  let sessionAnswer;
  // The test DOM loads no frames: it reports each frame it refuses on the
  // test process's own console, past the test's console.
  let refusedFrames;
  const paths = () => bridge.callsOf('desktop_takeover_request').map((c) => c.args.args.path);

  beforeEach(() => {
    vi.useFakeTimers();
    refusedFrames = vi.spyOn(nodeConsole, 'error').mockImplementation(() => {});
    document.body.innerHTML = computerPanelMarkup();
    sessionAnswer = () => ({ status: 200, json: { url: 'computer/view' } });
    bridge = installBridge({
      desktop_takeover_request: ({ args }) => {
        if (args.path === '/app/computer/session') return sessionAnswer();
        if (args.path === '/app/computer/status') return { status: 200, json: { busy: true } };
        return { status: 200, json: {} };
      },
    });
  });
  afterEach(() => {
    leaveComputer();
    vi.useRealTimers();
    for (const [error] of refusedFrames.mock.calls) expect(String(error)).toMatch(/Failed to load iframe page "https:\/\/app\.brindlefox\.com\/computer\/view"/);
    refusedFrames.mockRestore();
  });

  it('loads one sandboxed frame, polls, and turning off stops everything and closes once with pausing', async () => {
    await openComputer();
    await vi.advanceTimersByTimeAsync(0);
    const frames = document.querySelectorAll('#computer-frame-host iframe');
    expect(frames).toHaveLength(1);
    expect(frames[0].getAttribute('sandbox')).toBe('allow-scripts allow-same-origin allow-forms allow-popups');
    expect(frames[0].getAttribute('src')).toMatch(/\/computer\/view$/);
    expect(document.getElementById('computer-busy').classList.contains('hidden')).toBe(false);
    turnOffComputer();
    const sent = paths().length;
    await vi.advanceTimersByTimeAsync(STATUS_EVERY_MS * 3);
    expect(paths().slice(sent - 1)).toEqual(['/app/computer/close?pause=1']);
    expect(document.getElementById('computer-frame-host').textContent).toContain('Your Computer is turned off.');
    leaveComputer();
    expect(paths().filter((p) => p.startsWith('/app/computer/close'))).toHaveLength(1);
  });

  it('a frame that never loads retries once, then offers Retry and the browser, stops polling; Retry rebuilds one frame', async () => {
    await openComputer();
    await vi.advanceTimersByTimeAsync(LOAD_TIMEOUT_MS);
    expect(document.getElementById('computer-loading').textContent).toBe('Still waking your Computer — retrying…');
    expect(document.querySelectorAll('#computer-frame-host iframe')).toHaveLength(1);
    await vi.advanceTimersByTimeAsync(LOAD_TIMEOUT_MS);
    const host = document.getElementById('computer-frame-host');
    expect(host.textContent).toContain('Your Computer is taking a moment to wake up.');
    document.getElementById('computer-newtab-btn').click();
    expect(bridge.callsOf('plugin:shell|open').map((c) => c.args.path)).toEqual(['https://app.brindlefox.com/computer/view']);
    const sent = paths().length;
    await vi.advanceTimersByTimeAsync(STATUS_EVERY_MS * 5);
    expect(paths().length).toBe(sent);
    document.getElementById('computer-retry-btn').click();
    await vi.advanceTimersByTimeAsync(0);
    expect(computerState.autoRetried).toBe(false);
    expect(host.querySelectorAll('iframe')).toHaveLength(1);
    expect(host.querySelectorAll('#computer-loading')).toHaveLength(1);
  });

  it('a session without a url fails twice into the Retry line without "Open in browser"', async () => {
    sessionAnswer = () => ({ status: 200, json: {} });
    const err = vi.spyOn(console, 'error').mockImplementation(() => {});
    await openComputer();
    await vi.advanceTimersByTimeAsync(0);
    expect(document.getElementById('computer-retry-btn')).not.toBeNull();
    expect(document.getElementById('computer-newtab-btn')).toBeNull();
    expect(err.mock.calls[0][0]).toBe('[BF] computer session failed:');
    err.mockRestore();
  });
});
