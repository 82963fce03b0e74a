import { describe, expect, it } from 'vitest';
import {
  takeoverNote, takeoverAddress, capabilityText, switchableAlternatives, mcpSavedMarkup, toolPreferenceBody,
  githubLinkUrl, githubLinkLabel, githubSetupLabel, githubSetupUrl, pickOption, clarifyAnswerText,
  createTasksLabel, createdTasksText, committedCount, taskCommitBody, scheduleText, runbookCommitBody, runbookCommitted, adFrameHeight,
} from '../../app/chat/cards/text-rules.js';
import { addFrame, counterParts, openViewer, stepViewer } from '../../app/chat/cards/frames-viewer-core.js';
import { adFrameDocument } from '../../app/chat/cards/sponsored-frame.js';

const TAIL = '. Open the live browser to finish that step, then reply continue.';

describe('take-over', () => {
  it.each([
    [{ label: 'I need a login' }, `I need a login${TAIL}`],
    [{ label: 'captcha.' }, `The order hit captcha${TAIL}`],
    [{ label: '  the order is stuck on a 2FA prompt...  ' }, `The order is stuck on a 2FA prompt${TAIL}`],
    [{ label: 'I' }, `The order hit I${TAIL}`],
    [{ label: '   ' }, `The order needs you to finish a step${TAIL}`],
    [{}, `The order needs you to finish a step${TAIL}`],
    [{ note: 'Sign in to the bank.', label: 'ignored' }, `Sign in to the bank${TAIL}`],
    [{ label: '<b>"quoted"</b>' }, `The order hit <b>"quoted"</b>${TAIL}`],
  ])('%j reads as the note', (t, note) => {
    expect(takeoverNote(t)).toBe(note);
  });

  it.each([
    ['https://live.example/s/1', 'http://svc/', 'https://live.example/s/1'],
    ['/live/1', 'http://svc//', 'http://svc/live/1'],
    ['live/1', 'http://svc', 'http://svc/live/1'],
    ['//live/1', 'http://svc', 'http://svc/live/1'],
  ])('the live browser %s on %s opens %s', (url, base, out) => {
    expect(takeoverAddress(url, base)).toBe(out);
  });
});

describe('MCP tool choice', () => {
  it.each([['', 'this'], [undefined, 'this'], ['~', 'similar tasks'], ['~send_mail_now', 'send mail now'], ['web_search', 'web search'], ['a~b_c', 'a~b c']])(
    'capability %j reads %j', (cap, text) => {
      expect(capabilityText(cap)).toBe(text);
    },
  );

  it('offers only alternatives naming a server and a tool, and needs a chosen tool', () => {
    const alts = [{ serverId: 's1', name: 'Gmail' }, { name: 'No server' }, { serverId: 's3' }, null];
    expect(switchableAlternatives({ chosen: { name: 'X' }, alternatives: alts })).toEqual([alts[0]]);
    expect(switchableAlternatives({ chosen: { name: 'X' }, alternatives: [{ name: 'a' }, { name: 'b', serverId: '' }] })).toEqual([]);
    expect(switchableAlternatives({ alternatives: alts })).toEqual([]);
  });

  it('confirmation and request body per mode; names and capabilities escaped', () => {
    expect(mcpSavedMarkup('pinned', '<Gmail>', 'send_mail')).toBe('Will use <b>&lt;Gmail&gt;</b> for send mail from now on.');
    expect(mcpSavedMarkup('auto', 'x', '~')).toBe('The assistant will choose for similar tasks from now on.');
    expect(toolPreferenceBody({ capability: 'c', mode: 'pinned', serverId: 's', isGlobal: true })).toEqual({ capability: 'c', mode: 'pinned', serverId: 's', isGlobal: true });
    expect(toolPreferenceBody({ capability: 'c', mode: 'weird', serverId: 's', isGlobal: true })).toEqual({ capability: 'c', mode: 'auto' });
  });
});

describe('GitHub prompts', () => {
  const A = 'https://svc.example';
  it.each([
    [{}, 'Link GitHub', `${A}/app/extension/settings#sec-github`],
    [{ path: '/app/x?y=1', label: 'Link it' }, 'Link it', `${A}/app/x?y=1`],
    // Anything but a path would change the host the address names.
    [{ path: '.evil.example/x' }, 'Link GitHub', null],
    [{ path: '@evil.example' }, 'Link GitHub', null],
  ])('link %j', (link, label, url) => {
    expect(githubLinkLabel(link)).toBe(label);
    expect(githubLinkUrl(link, A)).toBe(url);
  });

  it.each([
    [{ mode: 'add_repo', url: 'HTTPS://github.com/apps/x' }, 'Add a repository', 'HTTPS://github.com/apps/x'],
    [{ mode: 'connect', url: '/app/github/connect' }, 'Connect GitHub', `${A}/app/github/connect`],
    [{ mode: 'connect', url: '' }, 'Connect GitHub', null],
    [{ mode: 'connect', url: 'javascript:alert(1)' }, 'Connect GitHub', null],
    [{ mode: 'connect', url: 'evil.example' }, 'Connect GitHub', null],
  ])('set-up %j', (setup, label, url) => {
    expect(githubSetupLabel(setup)).toBe(label);
    expect(githubSetupUrl(setup, A)).toBe(url);
  });
});

describe('clarify answers', () => {
  const questions = [
    { question: 'Which days?', options: ['Mon', 'Tue', 'Wed'], multi: true },
    { question: 'Tone?', options: ['Formal', 'Casual'] },
    { question: 'Skipped?', options: ['a'] },
  ];

  it('several answers toggle, one answer is set, changed, or cleared when chosen again', () => {
    const steps = [
      [0, 'Tue', true, { 0: ['Tue'] }],
      [0, 'Mon', true, { 0: ['Tue', 'Mon'] }],
      [1, 'Formal', false, { 0: ['Tue', 'Mon'], 1: 'Formal' }],
      [1, 'Casual', false, { 0: ['Tue', 'Mon'], 1: 'Casual' }],
      [0, 'Tue', true, { 0: ['Mon'], 1: 'Casual' }],
      [1, 'Casual', false, { 0: ['Mon'] }],
      [0, 'Mon', true, {}],
    ];
    let picks = {};
    for (const [q, option, multi, expected] of steps) {
      picks = pickOption(picks, q, option, multi);
      expect(picks).toEqual(expected);
    }
  });

  it('one line per answered question, in order', () => {
    expect(clarifyAnswerText(questions, { 1: 'Casual', 0: ['Tue', 'Mon'] })).toBe('1. Which days? → Tue, Mon\n2. Tone? → Casual');
    expect(clarifyAnswerText(questions, {})).toBe('');
    expect(clarifyAnswerText(questions, { 0: [] })).toBe('');
  });
});

describe('task proposal', () => {
  it.each([[0, 'Create 0 tasks', 'Created 0 tasks linked to the project brief'], [1, 'Create 1 task', 'Created 1 task linked to the project brief'], [3, 'Create 3 tasks', 'Created 3 tasks linked to the project brief']])(
    '%i tasks', (n, create, created) => {
      expect(createTasksLabel(n)).toBe(create);
      expect(createdTasksText(n)).toBe(created);
    },
  );

  it.each([[{ alreadyCommitted: true, created: [1] }, 3], [{ created: [1, 2] }, 2], [{ created: 'x' }, 3], [null, 3]])('answer %j counts %i', (answer, n) => {
    expect(committedCount(answer, 3)).toBe(n);
  });

  it('sends the tasks not removed, with a priority only when set', () => {
    const proposal = {
      tasks: [{ title: 'A', description: 'd', priority: 'high' }, { title: 'B', description: '', priority: null, _removed: true }, { title: 'C', description: 'e', priority: null }],
      pageId: undefined,
    };
    expect(taskCommitBody(proposal, 'conv-1')).toEqual({
      tasks: [{ title: 'A', description: 'd', priority: 'high' }, { title: 'C', description: 'e' }], pageId: null, conversationId: 'conv-1',
    });
  });
});

describe('runbook proposal', () => {
  it.each([
    [{ kind: 'weekly', at_hour: 0, at_minute: 5, days_of_week: [1, 3] }, 'Weekly on Mon, Wed at 12:05 AM'],
    [{ kind: 'weekly', at_hour: 13, at_minute: 30, days_of_week: [9, 6, 'x', 0] }, 'Weekly on Sat, Sun at 1:30 PM'],
    [{ kind: 'weekly' }, 'Weekly at 9:00 AM'],
    [{ kind: 'daily', at_hour: 12, at_minute: 0 }, 'Daily at 12:00 PM'],
    [{ kind: 'daily', at_hour: '7', at_minute: 15 }, 'Daily at 9:15 AM'],
    [{ kind: 'daily', at_hour: 23, at_minute: 59 }, 'Daily at 11:59 PM'],
    [{ kind: 'hourly', at_minute: 7 }, 'Hourly at :07'],
    [{ kind: 'hourly' }, 'Hourly at :00'],
    [{ kind: 'monthly', at_hour: 1 }, ''],
    [null, ''],
  ])('schedule %j reads %j', (schedule, text) => {
    expect(scheduleText(schedule)).toBe(text);
  });

  it('commit body: trimmed name and prompt, the task title defaulting to the name, optional fields only when set', () => {
    expect(runbookCommitBody({ name: '  Digest ', taskPrompt: ' Sum up. ', description: '', schedule: null, successCondition: 'sent' }, null)).toEqual({
      conversationId: null, name: 'Digest', taskTitle: 'Digest', taskPrompt: 'Sum up.', successCondition: 'sent',
    });
    const schedule = { kind: 'daily', at_hour: 8 };
    expect(runbookCommitBody({ name: 'N', taskTitle: 'T', taskPrompt: 'P', description: 'D', schedule }, 'c1')).toEqual({
      conversationId: 'c1', name: 'N', description: 'D', taskTitle: 'T', taskPrompt: 'P', schedule,
    });
  });

  it.each([
    [{ scheduled: true, runbook: { name: 'Daily digest', public_id: 'RB-7', id: 7 } }, { scheduled: true, runbookName: 'Daily digest', runbookCode: 'RB-7' }],
    [{ runbook: { id: 7 } }, { scheduled: false, runbookName: 'sent', runbookCode: '7' }],
    [{}, { scheduled: false, runbookName: 'sent', runbookCode: '' }],
  ])('answer %j is kept as %j', (answer, kept) => {
    expect(runbookCommitted(answer, 'sent')).toEqual(kept);
  });
});

describe('sponsored frame', () => {
  it.each([[5000, 1200], [10, 40], [300, 300], ['300', 40], [NaN, 40], [undefined, 40]])('height %j sets %i px', (h, px) => {
    expect(adFrameHeight(h)).toBe(px);
  });

  it('the frame document keeps service text as text and its script cannot be closed from the data', () => {
    const doc = adFrameDocument({
      impUrl: 'https://imp.example/i?a="1"</script><script>alert(1)</script>', clickUrl: 'javascript:alert(1)',
      brandName: '<b>Acme</b>', title: 'Fast "deals"', adText: '<img src=x onerror=alert(1)>', cta: '',
    }, false);
    expect(doc.match(/<script>/g)).toHaveLength(1);
    expect(doc).toContain('&lt;b&gt;Acme&lt;/b&gt;');
    expect(doc).toContain('&lt;img src=x onerror=alert(1)&gt;');
    expect(doc).toContain('href="#"');
    expect(doc).toContain('Learn more');
    expect(doc).toContain('#f5f5f5'); // dark title
    expect(adFrameDocument({ impUrl: 'u' }, true)).toContain('color:#111;font-weight:650');
  });
});

describe('frames viewer', () => {
  const msg = { desktopFrames: ['f1', 'f2', 'f3'], desktopCaptions: ['one', '', 'three'], browserTakeover: { shotUrl: 'stuck.png' } };

  it('opens on the last frame following; stuck mode shows only the take-over screenshot', () => {
    const v = openViewer(msg, 4, 'live');
    expect(v).toMatchObject({ idx: 2, follow: true, live: true, mi: 4, title: 'Browser Timeline' });
    expect(counterParts(v)).toEqual({ head: '3 / 3', caption: ' — three' });
    expect(openViewer(msg, 4, 'stuck')).toMatchObject({ list: ['stuck.png'], idx: 0, live: false, title: 'Where the order stopped' });
    expect(openViewer({ desktopFrames: [] }, 0, 'live')).toBeNull();
    expect(openViewer({ browserTakeover: {} }, 0, 'stuck')).toBeNull();
  });

  it('stepping back stops following; a new frame then does not move the viewer, at the end it does', () => {
    let v = stepViewer(openViewer(msg, 4, 'live'), -1);
    expect(v).toMatchObject({ idx: 1, follow: false });
    expect(counterParts(v)).toEqual({ head: '2 / 3', caption: '' });
    v = addFrame(v, 4, 'f4', 'four');
    expect(v).toMatchObject({ idx: 1, follow: false });
    expect(v.list).toHaveLength(4);
    v = stepViewer(stepViewer(stepViewer(v, 1), 1), 1);
    expect(v).toMatchObject({ idx: 3, follow: true });
    v = addFrame(v, 4, 'f5', '');
    expect(v.idx).toBe(4);
    expect(addFrame(v, 3, 'other message', '')).toBe(v);
    expect(stepViewer(v, -10)).toMatchObject({ idx: 0, follow: false });
    expect(stepViewer(v, 10)).toMatchObject({ idx: 4, follow: true });
  });

  it('stuck viewers take no new frames, and a live one at most 30', () => {
    const stuck = openViewer(msg, 4, 'stuck');
    expect(addFrame(stuck, 4, 'x', '')).toBe(stuck);
    const full = openViewer({ desktopFrames: Array.from({ length: 30 }, (_, i) => `f${i}`) }, 0, 'live');
    expect(addFrame(full, 0, 'x', '')).toBe(full);
  });
});
