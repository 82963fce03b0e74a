// Connected apps and MCP servers: a pasted configuration with an apostrophe
// in the name previews, adds and lists; the apps grid connects by name.
import { test, assert, standardBridge, signedInRecord, appShown, until } from './support/fixtures.mjs';

test('an MCP configuration whose server name holds an apostrophe is previewed, added, listed and deleted', async ({ open, page, shot }) => {
  const bridge = standardBridge({ stored: signedInRecord() });
  const servers = [];
  const bodies = [];
  bridge.on('list_composio_toolkits', () => []);
  bridge.on('mcp_servers_request', ({ args }) => {
    bodies.push(args);
    if (args.path === '/app/mcp-servers/sanitize') {
      const cfg = JSON.parse(args.body.config).mcpServers;
      return { status: 200, json: { servers: Object.entries(cfg).map(([name, s]) => ({ name, url: s.url, headers: s.headers })), dropped: [{ name: "Bob's local", reason: 'stdio servers are not supported' }] } };
    }
    if (args.method === 'POST' && args.path === '/app/mcp-servers') {
      for (const s of args.body.servers) servers.push({ id: `s${servers.length + 1}`, name: s.name, url: s.url, enabled: true, hasHeaders: true, headerNames: Object.keys(s.headers || {}), toolCount: 2, lastStatus: 'ok' });
      return { status: 200, json: { created: args.body.servers.map((s) => s.name) } };
    }
    if (args.path === '/app/mcp-servers/list') return { status: 200, json: { servers } };
    if (args.method === 'DELETE') {
      servers.splice(servers.findIndex((s) => args.path.endsWith(encodeURIComponent(s.id))), 1);
      return { status: 200, json: {} };
    }
    return { status: 404, json: { error: 'no route' } };
  });
  await open(bridge);
  await appShown(page);
  await page.evaluate(() => window.switchPanel('mcpServers'));
  await page.waitForSelector('#mcp-list:has-text("No MCP servers yet")');
  const config = { mcpServers: { "Ada's tools": { url: 'https://tools.example.com/mcp', headers: { Authorization: 'Bearer sk-secret' } } } };
  await page.fill('#mcp-config-input', JSON.stringify(config));
  await page.click('#mcp-preview-btn');
  await page.waitForSelector('#mcp-preview:has-text("1 server(s) ready:")');
  const preview = await page.textContent('#mcp-preview');
  assert.ok(preview.includes("Ada's tools — https://tools.example.com/mcp (headers: Authorization)"), preview);
  assert.ok(preview.includes("Bob's local — stdio servers are not supported"), preview);
  assert.ok(!preview.includes('sk-secret'), 'header values are not shown in the preview');
  await page.click('#mcp-add-config-btn');
  await page.waitForSelector('.mcp-server:has-text("Ada\'s tools")');
  assert.equal(await page.inputValue('#mcp-config-input'), '');
  assert.ok(await page.isHidden('#mcp-add-config-btn'));
  await shot(page, 'mcp-servers-light');
  // The row's buttons carry the id, not the name: the apostrophe breaks nothing.
  await page.click('.mcp-server [data-mcp-delete]');
  assert.equal(await page.textContent('#modal-confirm-msg'), `Remove "Ada's tools"? Its tools will no longer be available in chat. This cannot be undone.`);
  await page.click('#modal-confirm-btn');
  await page.waitForSelector('#mcp-list:has-text("No MCP servers yet")');
  assert.deepEqual(bodies.filter((b) => b.method === 'DELETE').map((b) => b.path), ['/app/mcp-servers/s1']);

  // The manual form's header rows: added and removed by their buttons.
  const headerRows = () => page.$$eval('#mcp-manual-headers-fields .mcp-header-row input[data-mcp-part="name"]', (els) => els.map((e) => e.value));
  await page.evaluate(() => document.querySelector('#mcp-manual-headers-fields [data-mcp-add-row]').click());
  await page.evaluate(() => {
    const second = document.querySelectorAll('#mcp-manual-headers-fields input[data-mcp-part="name"]')[1];
    second.value = 'X-Team';
    second.dispatchEvent(new Event('input', { bubbles: true }));
  });
  assert.deepEqual(await headerRows(), ['', 'X-Team']);
  await page.evaluate(() => document.querySelector('#mcp-manual-headers-fields [data-mcp-remove-row="0"]').click());
  assert.deepEqual(await headerRows(), ['X-Team']);
});

test('the apps grid filters, connects by slug, and a return link reloads the connected apps', async ({ open, page }) => {
  const bridge = standardBridge({ stored: signedInRecord() });
  let connected = false;
  const toolkits = () => [
    { slug: 'github', name: 'GitHub', logo: '', is_connected: connected, connected_accounts: connected ? [{ id: 'acc1', status: 'ACTIVE', display_label: "Ada's GitHub" }] : [] },
    { slug: 'slack', name: 'Slack', logo: '', is_connected: false, connected_accounts: [] },
  ];
  bridge.on('list_composio_toolkits', () => toolkits());
  bridge.on('connect_composio_app', () => 'https://connect.example.com/start?x=1');
  await open(bridge);
  await appShown(page);
  await page.evaluate(() => window.switchPanel('connectApps'));
  await page.waitForSelector('.toolkit-card');
  await page.fill('#composio-search-input', 'GIT');
  assert.deepEqual(await page.$$eval('.toolkit-card .toolkit-name', (els) => els.map((e) => e.textContent)), ['GitHub']);
  await page.click('[data-app-connect="github"]');
  await until(async () => bridge.callsOf('plugin:shell|open').some((c) => c.args.path === 'https://connect.example.com/start?x=1'), 'the browser to open');
  assert.deepEqual(bridge.callsOf('connect_composio_app').map((c) => c.args), [{ toolkitSlug: 'github' }]);
  connected = true;
  bridge.emit('bf-deep-link-forwarded', ['corvane://composio/connected?toolkit=GitHub']);
  await page.waitForSelector('.notif-text:has-text("GitHub connected successfully!")');
  await page.waitForSelector('#sidebar-connected-apps [data-app-open="github"]');
  assert.equal(await page.getAttribute('#sidebar-connected-apps [data-app-disconnect]', 'title'), 'Disconnect GitHub');
});
