// The Agents and Agent Inbox panels on a scripted bridge.
import {
  test, assert, standardBridge, signedInRecord, appShown, until, settle, toastTexts,
} from './support/fixtures.mjs';

const READY = {
  id: 'a1', display_name: 'Nova', bot_username: 'nova_bot', status: 'active', setup_step: 'active', agent_id: 'ag1',
  agent_nickname: 'nova', role_slugs: ['sales'], functionality_descriptor: 'Sells',
};
const SETTING_UP = { ...READY, id: 'a2', display_name: 'O\'Brien "the <b>bot</b>"', status: 'Active', agent_id: null, bot_username: null, setup_step: 'provisioning' };

async function showPanel(page, name) {
  await page.evaluate((n) => window.switchPanel(n), name);
  await page.waitForSelector('#main-content .panel-title');
}

test('agents show their state; a menu offers what the agent can do; destroy asks, then reloads', async ({ open, page }) => {
  let agents = [READY, SETTING_UP];
  const bridge = standardBridge({ stored: signedInRecord() })
    .on('list_team_agents', () => agents)
    .on('destroy_agent', ({ agentId }) => { agents = agents.filter((a) => a.id !== agentId); return null; });
  await open(bridge);
  await appShown(page);
  await showPanel(page, 'agents');
  const rows = page.locator('.agent-row');
  assert.equal(await rows.count(), 2);
  assert.equal(await rows.nth(1).locator('.agent-name').textContent(), 'O\'Brien "the <b>bot</b>"');
  assert.equal(await rows.nth(1).locator('.agent-setup').textContent(), 'setting up…');
  assert.equal(await rows.nth(0).locator('[data-bf-tg-username="nova_bot"]').count(), 1);

  await page.click('[data-agent-menu="a2"]');
  const menu = page.locator('#agent-menu-a2');
  assert.deepEqual(await menu.locator('.agent-menu-item').allTextContents(), ['Rename / Repurpose', 'Notes', 'Destroy']);
  // One menu at a time; a click elsewhere closes it.
  await page.click('[data-agent-menu="a1"]');
  assert.equal(await page.locator('.agent-menu-dropdown.open').count(), 1);
  assert.deepEqual(await page.locator('#agent-menu-a1 .agent-menu-item').allTextContents(),
    ['Rename / Repurpose', 'Notes', 'Reboot', 'Repair', 'Reset', 'Destroy']);
  await page.click('.panel-title');
  assert.equal(await page.locator('.agent-menu-dropdown.open').count(), 0);

  await page.click('[data-agent-menu="a2"]');
  await page.click('#agent-menu-a2 [data-agent-action="destroy"]');
  assert.equal(await page.textContent('#modal-confirm-title'), 'Destroy "O\'Brien "the <b>bot</b>""?');
  await page.click('#modal-confirm-btn');
  await until(async () => bridge.callsOf('destroy_agent').length === 1, 'the destroy');
  assert.deepEqual(bridge.callsOf('destroy_agent')[0].args, { agentId: 'a2', destroyImmediately: true });
  await page.waitForFunction(() => document.querySelectorAll('.agent-row').length === 1);
  assert.ok((await toastTexts(page)).includes('Agent destroyed'));
});

test('repurposing with every role cleared sends no role list', async ({ open, page }) => {
  const bridge = standardBridge({ stored: signedInRecord() }).on('list_team_agents', () => [READY]).on('repurpose_agent', () => ({ ok: true }));
  await open(bridge);
  await appShown(page);
  await showPanel(page, 'agents');
  await page.click('[data-agent-menu="a1"]');
  await page.click('#agent-menu-a1 [data-agent-action="repurpose"]');
  assert.equal(await page.inputValue('#repurpose-name'), 'Nova');
  assert.equal(await page.inputValue('#repurpose-roles'), 'sales');
  await page.click('#repurpose-roles-chips .role-chip.active');
  await page.fill('#repurpose-desc', '');
  await page.click('#repurpose-submit-btn');
  await until(async () => bridge.callsOf('repurpose_agent').length === 1, 'the repurpose');
  assert.deepEqual(bridge.callsOf('repurpose_agent')[0].args, { agentId: 'a1', name: 'Nova' });
  await until(async () => (await toastTexts(page)).includes('Agent updated successfully'), 'the toast');
});

test('a managed bot: the suggested user name, the subscription question, then the poll until it is ready', async ({ open, page }) => {
  let refuse = true;
  let agents = [READY];
  const bridge = standardBridge({ stored: signedInRecord() })
    .on('list_team_agents', () => agents)
    .on('request_managed_bot_agent', () => {
      if (refuse) { refuse = false; throw 'QUANTITY_CONFIRM:3:4'; }
      return { creation_link: 'https://t.me/newbot?start=abc', request_id: 'req-1' };
    })
    .on('poll_managed_bot_request', () => {
      if (bridge.callsOf('poll_managed_bot_request').length < 3) return { status: 'pending' };
      agents = [READY, { ...READY, id: 'a9', display_name: 'Sales Team #1' }];
      return { status: 'completed', team_agent: agents[1] };
    });
  await open(bridge);
  await appShown(page);
  await showPanel(page, 'agents');
  await page.click('button:has-text("Add Agent")');
  await page.fill('#create-agent-name', 'Sales Team #1');
  assert.equal(await page.inputValue('#create-agent-username'), 'sales_team_1_bot');
  await page.fill('#create-agent-username', '@sales_team_one_bot');
  await page.fill('#create-agent-name', 'Sales Team #1!');
  assert.equal(await page.inputValue('#create-agent-username'), '@sales_team_one_bot', 'a typed user name is kept');
  await page.click('#create-agent-roles-chips .role-chip[data-slug="sales"]');
  await page.click('#create-agent-submit-btn');
  await until(async () => (await page.textContent('#create-agent-error')).includes('from 3 to 4 agents'), 'the subscription sentence');
  assert.deepEqual(bridge.callsOf('request_managed_bot_agent')[0].args, {
    name: 'Sales Team #1!', suggestedUsername: 'sales_team_one_bot', roleSlugs: ['sales'], confirmQuantityIncrease: false,
  });
  await page.click('#create-agent-submit-btn');
  await until(async () => bridge.callsOf('plugin:shell|open').some((c) => c.args.path === 'https://t.me/newbot?start=abc'), 'the creation link');
  for (let i = 0; i < 3; i++) await page.clock.fastForward(5_000);
  await until(async () => (await toastTexts(page)).includes('New agent created and ready!'), 'the ready toast');
  await page.waitForFunction(() => document.querySelectorAll('.agent-row').length === 2);
  await page.clock.fastForward(20_000);
  await settle();
  assert.equal(bridge.callsOf('poll_managed_bot_request').length, 3, 'the poll stopped');
});

test('the managed-bot poll stops at sign-out: nothing reaches the next account', async ({ open, page }) => {
  const bridge = standardBridge({ stored: signedInRecord() })
    .on('request_managed_bot_agent', () => ({ creationLink: 'https://t.me/newbot', requestId: 'req-2' }))
    .on('poll_managed_bot_request', () => ({ status: 'pending' }))
    .on('desktop_auth_logout', () => ({ ok: true }));
  await open(bridge);
  await appShown(page);
  await showPanel(page, 'agents');
  await page.click('button:has-text("Add Agent")');
  await page.fill('#create-agent-name', 'Helper');
  await page.click('#create-agent-submit-btn');
  await page.clock.fastForward(5_000);
  await until(async () => bridge.callsOf('poll_managed_bot_request').length === 1, 'the first poll');
  await page.click('button:has-text("Sign Out")');
  await page.clock.fastForward(60_000);
  await settle();
  assert.equal(bridge.callsOf('poll_managed_bot_request').length, 1);
});

test('the inbox: sections, the badge, marking done and a quick task', async ({ open, page, shot }) => {
  let items = Array.from({ length: 12 }, (_, i) => ({
    id: `i${i}`, source_url: i === 0 ? 'https://example.com/a?b=<c>' : null, page_title: null, selected_text: `Task <${i}>`,
    intent: i % 2 ? 'page-save' : 'code_review', payload: null, tags: [], status: 'pending', created_at: '2026-03-02T09:00:00Z',
  }));
  items.push({ ...items[1], id: 'd1', status: 'done', selected_text: 'Finished thing' });
  const bridge = standardBridge({ stored: signedInRecord() })
    .on('list_inbox_items', () => items)
    .on('ack_inbox_item', ({ itemId }) => { items = items.map((i) => (i.id === itemId ? { ...i, status: 'done' } : i)); return { ok: true }; })
    .on('submit_to_inbox', ({ payload }) => { items = [{ ...items[0], id: 'q1', selected_text: payload.selected_text, intent: payload.intent }, ...items]; return { ok: true, id: 'q1' }; });
  await open(bridge);
  await appShown(page);
  await until(async () => (await page.textContent('#inbox-badge')) === '12', 'the badge');
  assert.deepEqual(bridge.callsOf('set_agent_unread').map((c) => c.args), [{ count: 12 }]);
  await showPanel(page, 'inbox');
  assert.equal(await page.textContent('.inbox-pending-head'), 'Pending · 12');
  assert.equal(await page.textContent('.inbox-done-head'), 'Done · 1');
  assert.equal(await page.locator('.inbox-pending-list .inbox-item').first().locator('.inbox-item-text').textContent(), 'Task <0>');
  assert.equal(await page.locator('.inbox-pending-list .inbox-item').first().locator('.inbox-tag').textContent(), 'code review');
  await shot(page, 'agent-inbox-dark');

  await page.click('[data-inbox-ack="i3"]');
  await until(async () => (await page.textContent('.inbox-pending-head')) === 'Pending · 11', 'the acknowledgement');
  assert.deepEqual(bridge.callsOf('ack_inbox_item')[0].args, { itemId: 'i3' });
  assert.equal(await page.textContent('#inbox-badge'), '11');

  await page.fill('#quick-task-input', '  Book the venue  ');
  await page.press('#quick-task-input', 'Enter');
  await until(async () => bridge.callsOf('submit_to_inbox').length === 1, 'the quick task');
  assert.deepEqual(bridge.callsOf('submit_to_inbox')[0].args.payload, {
    source_url: null, page_title: null, selected_text: 'Book the venue', intent: 'desktop-quick-task',
    payload: { text: 'Book the venue', source: 'desktop-app' }, tags: ['desktop', 'quick-task'], notes: null,
  });
  await until(async () => (await page.textContent('.inbox-pending-head')) === 'Pending · 12', 'the reload');
  assert.equal(await page.inputValue('#quick-task-input'), '');
  assert.ok((await toastTexts(page)).includes('Task sent to agent'));
});
