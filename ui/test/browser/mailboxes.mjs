// The E-mail inboxes panel: keys masked and revealed, and an activity log
// whose e-mail texts are hostile.
import { test, assert, standardBridge, signedInRecord, appShown, until } from './support/fixtures.mjs';

const KEY = 'mbx_live_0123456789abcdefghijklmnopqrstuvwxyzABCD';
const inbox = {
  id: 'm 1', email_address: 'triage@mail.brindlefox.com', api_key: KEY, message_count: 0, created_at: '2026-03-01T09:00:00Z',
  filter_mode: 'ignore_matching', filter_count: 2, runbook: null,
};

function mailBridge(events) {
  const bridge = standardBridge({ stored: signedInRecord() });
  bridge.on('runbooks_request', () => ({ status: 200, json: { runbooks: [{ id: 'rb1', name: 'Triage', public_id: 'RB-1' }] } }));
  bridge.on('mailboxes_request', ({ args }) => {
    if (args.method === 'GET' && args.path === '/app/mailboxes') return { status: 200, json: [inbox] };
    if (args.method === 'GET' && args.path.startsWith('/app/mailboxes/m%201/logs')) {
      const offset = Number(/offset=(\d+)/.exec(args.path)[1]);
      return { status: 200, json: { events: events.slice(offset, offset + 25), total: events.length, email_address: inbox.email_address } };
    }
    return { status: 404, json: { error: 'no route' } };
  });
  return bridge;
}

test('the inbox activity shows what arrived by e-mail as text, and pages by 25', async ({ open, shot }) => {
  const hostile = {
    event_type: 'received', from_email: '"<img src=x onerror=window.__pwned=1>" <evil@x>',
    subject: '<script>window.__pwned=2</script><b>Invoice</b>', detail: '<a href="javascript:window.__pwned=3">open</a>',
    created_at: new Date(Date.parse('2026-03-02T09:00:00Z')).toISOString(),
  };
  const events = [hostile, { event_type: 'error', error: '<i>bounce</i>' },
    ...Array.from({ length: 58 }, (_, i) => ({ event_type: 'filtered', detail: `rule ${i}` }))];
  const bridge = mailBridge(events);
  const page = await open(bridge);
  await appShown(page);
  await page.evaluate(() => window.switchPanel('mailboxes'));
  await page.waitForSelector('[data-mbx-card="m 1"]');
  // The key is masked, revealed in place, masked again.
  const keyText = () => page.textContent('[data-mbx-key="m 1"]');
  assert.equal(await keyText(), 'mbx_live' + '•'.repeat(32));
  await page.click('[data-mbx-reveal="m 1"]');
  assert.equal(await keyText(), KEY);
  await page.click('[data-mbx-reveal="m 1"]');
  assert.equal(await keyText(), 'mbx_live' + '•'.repeat(32));
  assert.equal(await page.textContent('.mbx-chip'), 'Ignoring some · 2 rules');
  await shot(page, 'mailboxes-light');

  await page.click('[data-mbx-activity="m 1"]');
  await page.waitForSelector('#mbx-logs-overlay .mbx-ev');
  const first = page.locator('#mbx-logs-overlay .mbx-ev').first();
  assert.equal(await first.locator('.mbx-ev-first').textContent(), hostile.from_email);
  assert.equal(await first.locator('.mbx-ev-subject').textContent(), hostile.subject);
  assert.equal(await first.locator('.mbx-hint').textContent(), hostile.detail);
  assert.equal(await page.locator('#mbx-logs-overlay img, #mbx-logs-overlay script, #mbx-logs-overlay a, #mbx-logs-overlay b').count(), 0);
  assert.equal(await page.locator('#mbx-logs-overlay .mbx-error').nth(1).textContent(), '<i>bounce</i>');
  assert.equal(await page.evaluate(() => window.__pwned), undefined);

  const rows = () => page.locator('#mbx-logs-overlay .mbx-ev').count();
  assert.equal(await rows(), 25);
  await page.click('[data-mbx-l-more]');
  await until(async () => (await rows()) === 50, '50 events');
  await page.click('[data-mbx-l-more]');
  await until(async () => (await rows()) === 60, '60 events');
  assert.ok(await page.locator('[data-mbx-l-more]').isHidden(), 'no more to load');
  await shot(page, 'mailbox-activity-light');
  await page.keyboard.press('Escape');
  await until(async () => (await page.locator('#mbx-logs-overlay').count()) === 0, 'Escape to close the dialog');
});
