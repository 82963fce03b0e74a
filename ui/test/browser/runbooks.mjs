// The Runbooks panel: a run playing step by step, and the schedule switch.
import { test, assert, standardBridge, signedInRecord, appShown, until, T0 } from './support/fixtures.mjs';
import { mouseDrag } from './support/drag.mjs';

const steps = [
  { id: 's1', task_id: 't1', title: 'Collect the news', status: 'todo', builtin_model: '', must_complete: false },
  { id: 's2', task_id: 't2', title: 'Write the brief', status: 'todo', builtin_model: '', must_complete: false },
];
const runbook = {
  id: 'rb 1', name: 'Morning brief', description: 'Every morning', color: '#10b981', step_count: 2, run_count: 0,
  last_run_at: null, project: null,
  triggers: { schedule: 'Daily at 9:00 AM', schedule_configured: true, schedule_enabled: true, webhook: false, postback: false, inbox_addresses: [] },
};
const detail = (runs = []) => ({ runbook, steps, runs, stats: { total: runs.length, success_rate: runs.length ? 100 : null } });

function runbooksBridge() {
  const bridge = standardBridge({ stored: signedInRecord() });
  bridge.routes = [];
  bridge.on('runbooks_request', ({ args }) => {
    bridge.routes.push(`${args.method} ${args.path}`);
    for (const [method, re, fn] of bridge.rbRoutes) {
      const m = args.method === method && re.exec(args.path);
      if (m) return fn(args, m);
    }
    return { status: 404, json: { error: 'no route' } };
  });
  bridge.rbRoutes = [
    ['GET', /^\/app\/runbooks$/, () => ({ status: 200, json: { runbooks: [runbook] } })],
  ];
  return bridge;
}

async function openRunbooks(open, bridge) {
  const page = await open(bridge);
  await appShown(page);
  await page.evaluate(() => window.switchPanel('runbooks'));
  await page.waitForSelector('[data-rbk-open="rb 1"]');
  return page;
}

test('a run plays step by step; agent output shows as Markdown whose links open outside and whose markup does not run', async ({ open, shot }) => {
  const bridge = runbooksBridge();
  let polls = 0;
  const hostile = 'Found **3** items: [report](https://example.com/r) <img src=x onerror="window.__pwned=1"> [bad](javascript:window.__pwned=2)';
  const record = (n, status, summary = '') => ({ id: `rec${n}`, status, task_title: steps[n - 1].title, model: 'openai/gpt-5', cost_micros: 4500, result_summary: summary });
  bridge.rbRoutes.push(
    ['GET', /^\/app\/runbooks\/rb%201$/, () => ({ status: 200, json: detail(polls >= 3 ? [{ id: 'run9', status: 'succeeded', trigger_source: 'manual', created_at: new Date(T0).toISOString(), cost_micros: 9000, public_id: 'RB-9' }] : []) })],
    ['POST', /^\/app\/runbooks\/rb%201\/play$/, () => ({ status: 200, json: { runId: 'run9' } })],
    ['GET', /^\/app\/runbooks\/rb%201\/runs\/run9$/, () => {
      polls += 1;
      if (polls === 1) return { status: 200, json: { run: { id: 'run9', status: 'running', current_step_index: 0, total_steps: 2 }, steps: [record(1, 'running')] } };
      if (polls === 2) return { status: 200, json: { run: { id: 'run9', status: 'running', current_step_index: 1, total_steps: 2 }, steps: [record(1, 'succeeded', hostile), record(2, 'running')] } };
      return { status: 200, json: { run: { id: 'run9', status: 'succeeded', current_step_index: 1, total_steps: 2 }, steps: [record(1, 'succeeded', hostile), record(2, 'succeeded', 'Brief written.')] } };
    }],
  );
  const page = await openRunbooks(open, bridge);
  await page.click('[data-rbk-open="rb 1"]');
  await page.waitForSelector('[data-rbk-action="play"]');
  await page.click('[data-rbk-action="play"]');
  await page.waitForFunction(() => document.querySelector('.rbk-progress')?.textContent.includes('Running… step 1 of 2'));
  assert.ok(await page.isVisible('.rbk-progress [data-rbk-action="stop"]'));
  assert.ok(await page.isVisible('#rbk-detail-header [data-rbk-action="stop"]'), 'Stop replaces Play while running');

  await page.clock.runFor(2000);
  await page.waitForFunction(() => document.querySelector('.rbk-progress')?.textContent.includes('step 2 of 2'));
  await page.click('[data-rbk-output="rec1"]');
  const output = page.locator('.rbk-progress .rbk-output');
  assert.equal(await output.locator('strong').textContent(), '3');
  assert.equal(await output.locator('a', { hasText: 'report' }).getAttribute('rel'), 'noopener noreferrer');
  assert.equal(await output.locator('a', { hasText: 'bad' }).getAttribute('href'), null);
  assert.equal(await output.locator('img[onerror]').count(), 0);
  await output.locator('a', { hasText: 'report' }).click();
  await until(async () => bridge.callsOf('plugin:shell|open').some((c) => c.args.path === 'https://example.com/r'), 'the link to open outside');

  await page.clock.runFor(2000);
  await page.waitForFunction(() => document.querySelector('.rbk-progress')?.textContent.includes('Run succeeded'));
  await page.waitForSelector('.notif-text:has-text("Runbook finished successfully.")');
  // The finished run stays in the panel after the detail reloads; the history shows it.
  await page.waitForSelector('[data-rbk-run="run9"]');
  assert.ok(await page.isVisible('.rbk-progress-succeeded'));
  assert.ok(await page.isVisible('#rbk-detail-header [data-rbk-action="play"]'));
  assert.equal(await page.evaluate(() => window.__pwned), undefined);
  await shot(page, 'runbook-detail-light');
});

test('pausing the schedule shows at once, and a failed request undoes it', async ({ open }) => {
  const bridge = runbooksBridge();
  let fail = true;
  bridge.rbRoutes.push(['PUT', /^\/app\/runbooks\/rb%201\/triggers$/, (args) => {
    bridge.triggerBodies = [...(bridge.triggerBodies || []), args.body];
    return fail ? { status: 500, json: { error: 'scheduler down' } } : { status: 200, json: { ok: true } };
  }]);
  const page = await openRunbooks(open, bridge);
  let answer;
  bridge.on('runbooks_request', ((inner) => (a) => (a.args.method === 'PUT' ? new Promise((r) => { answer = () => r(inner(a)); }) : inner(a)))(bridge.handlers.get('runbooks_request')));
  await page.click('[data-rbk-schedule-switch="rb 1"]');
  await page.waitForSelector('.rbk-chip:has-text("Daily at 9:00 AM · Paused")');
  assert.equal(await page.getAttribute('[data-rbk-schedule-switch="rb 1"]', 'aria-checked'), 'false');
  await until(async () => typeof answer === 'function', 'the request');
  answer();
  await page.waitForSelector('.notif-text:has-text("Couldn’t update schedule: scheduler down")');
  assert.equal(await page.getAttribute('[data-rbk-schedule-switch="rb 1"]', 'aria-checked'), 'true');
  assert.equal(await page.locator('.rbk-chip:has-text("Paused")').count(), 0);
  fail = false;
  answer = null;
  await page.click('[data-rbk-schedule-switch="rb 1"]');
  await until(async () => typeof answer === 'function', 'the second request');
  answer();
  await page.waitForSelector('.notif-text:has-text("Schedule paused")');
  assert.deepEqual(bridge.triggerBodies, [{ scheduleEnabled: false }, { scheduleEnabled: false }]);
});

test('dragging a step by its handle posts the new order, and a refused reorder shows the service\'s order again', async ({ open, shot }) => {
  const bridge = runbooksBridge();
  const three = [...steps, { id: 's3', task_id: 't3', title: 'Send it', status: 'todo', builtin_model: '', must_complete: true }];
  let served = three;
  const reorders = [];
  let refuse = false;
  bridge.rbRoutes.push(
    ['GET', /^\/app\/runbooks\/rb%201$/, () => ({ status: 200, json: { ...detail(), steps: served } })],
    ['POST', /^\/app\/runbooks\/rb%201\/reorder$/, (args) => {
      reorders.push(args.body.order);
      if (refuse) return { status: 500, json: { error: 'reorder failed' } };
      served = args.body.order.map((id) => three.find((s) => s.id === id));
      return { status: 200, json: { steps: served } };
    }],
  );
  const page = await openRunbooks(open, bridge);
  await page.click('[data-rbk-open="rb 1"]');
  await page.waitForSelector('[data-rbk-step="s3"]');
  const titles = () => page.$$eval('#rbk-steps .rbk-step-title', (els) => els.map((e) => e.textContent.replace(/todo$/, '').trim()));
  const order = () => page.$$eval('#rbk-steps [data-rbk-step]', (els) => els.map((e) => e.dataset.rbkStep).join());
  const drag = async (from, to, expected) => {
    const a = await page.locator(`[data-rbk-step="${from}"] .rbk-drag`).boundingBox();
    const b = await page.locator(`[data-rbk-step="${to}"]`).boundingBox();
    const x = a.x + a.width / 2;
    await mouseDrag(page, { x, y: a.y + a.height / 2 }, { x, y: b.y + b.height - 4 },
      { steps: 8, pause: 0, landed: async () => (await order()) === expected });
  };
  await drag('s1', 's3', 's2,s3,s1');
  await until(async () => reorders.length === 1, 'the reorder request');
  assert.deepEqual(reorders[0], ['s2', 's3', 's1']);
  assert.deepEqual(await titles(), ['Write the brief', 'Send it', 'Collect the news']);
  assert.deepEqual(await page.$$eval('#rbk-steps .rbk-step-pos', (els) => els.map((e) => e.textContent)), ['1', '2', '3']);
  await page.clock.runFor(400); // the drop animation
  await shot(page, 'runbook-steps-light');

  refuse = true;
  await drag('s2', 's1', 's3,s1,s2');
  await until(async () => reorders.length === 2, 'the second reorder request');
  await page.waitForSelector('.notif-text:has-text("reorder failed")');
  await until(async () => (await titles()).join() === 'Write the brief,Send it,Collect the news', 'the service order back');
});

test('a step\'s model menu by keyboard: its search, the arrows, Enter to choose, Escape back to the step\'s button', async ({ open }) => {
  const bridge = runbooksBridge();
  const models = [{ id: 'openai/gpt-5', name: 'GPT-5' }, { id: 'anthropic/claude', name: 'Claude' }];
  bridge.on('quick_chat_request', ({ args }) => (args.path.startsWith('/app/quick-chat/models')
    ? { status: 200, json: { models } } : { status: 200, json: { ok: true } }));
  const chosen = [];
  bridge.rbRoutes.push(
    ['GET', /^\/app\/runbooks\/rb%201$/, () => ({ status: 200, json: detail() })],
    ['PUT', /^\/app\/runbooks\/rb%201\/tasks\/s2$/, (args) => {
      chosen.push(args.body.builtinModel);
      return { status: 200, json: { steps: [steps[0], { ...steps[1], builtin_model: args.body.builtinModel }] } };
    }],
  );
  const page = await openRunbooks(open, bridge);
  await page.click('[data-rbk-open="rb 1"]');
  await page.waitForSelector('[data-rbk-step-model="s2"]');
  const focused = () => page.evaluate(() => {
    const el = document.activeElement;
    return el?.getAttribute('data-rbk-model-pick') ?? el?.getAttribute('data-rbk-step-model') ?? el?.id;
  });

  await page.focus('[data-rbk-step-model="s2"]');
  await page.keyboard.press('Enter');
  await page.waitForSelector('#rbk-model-list [data-rbk-model-pick="anthropic/claude"]');
  await until(async () => (await focused()) === 'rbk-model-search', 'the menu\'s search has the focus');
  await page.keyboard.press('ArrowDown');
  assert.equal(await focused(), '', 'the default item first');
  await page.keyboard.press('Escape');
  assert.equal(await page.isVisible('#rbk-model-menu'), false);
  assert.equal(await focused(), 's2', 'the focus is back on the step\'s button');

  await page.keyboard.press('Enter');
  await until(async () => (await focused()) === 'rbk-model-search', 'the search again');
  await page.keyboard.type('claude');
  await page.keyboard.press('ArrowUp');
  assert.equal(await focused(), 'anthropic/claude');
  await page.keyboard.press('Enter');
  await until(() => chosen.length === 1, 'the step\'s model stored');
  assert.deepEqual(chosen, ['anthropic/claude']);
});
