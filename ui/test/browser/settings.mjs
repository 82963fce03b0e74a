// Settings and the theme editor in the built page, on a scripted bridge that
// keeps the account's theme, advanced settings, phone and e-mail settings in
// memory: presets, a custom palette and a font survive a reload before the
// page's script runs; Discard; the texting set-up's Escape and timer rules.
import {
  test, assert, standardBridge, signedInRecord, record, appShown, settle, until, toastTexts, deferred, MIN,
} from './support/fixtures.mjs';

const MIDNIGHT = {
  '--bg-primary': '#0b1020', '--bg-secondary': '#131a2e', '--bg-tertiary': '#1c2540', '--text-primary': '#e6e9f5',
  '--text-secondary': '#8d96b5', '--accent': '#6c8cff', '--accent-hover': '#5673e0', '--border': '#26304d',
};
const PRESETS = {
  presets: { dark: { '--bg-primary': '#0f0f0f', '--text-primary': '#ffffff' }, light: { '--bg-primary': '#ffffff', '--text-primary': '#1a1a1a' }, midnight: MIDNIGHT },
  order: [{ id: 'auto', label: 'System (Auto)' }, { id: 'light', label: 'Light' }, { id: 'dark', label: 'Dark' }, { id: 'midnight', label: 'Midnight' }, { id: 'custom', label: 'Custom' }],
};

// The account's settings as the service keeps them.
function accountBridge({ theme = null, phone = null } = {}) {
  const account = {
    theme,
    advanced: { warmup_seconds: 75, show_model_cost: false },
    phone: phone ?? { numbers: [], textingNumbers: [], settings: {}, defaultGroupTrigger: 'CorvaneBot' },
    emails: [{ id: 7, email: 'ops@example.com', label: 'Ops', verified: true }, { id: 8, email: 'x@example.com', verified: false }],
    posts: [],
  };
  const ok = (json = { ok: true }) => ({ status: 200, json });
  const bridge = standardBridge({ stored: signedInRecord() })
    .on('check_update_available', () => ({ available: false, current_version: '0.3.16', new_version: null }))
    .on('theme_request', ({ args }) => {
      const { method, path, body } = args;
      if (method === 'POST') account.posts.push({ path, body });
      if (path === '/app/theme/presets') return ok(PRESETS);
      if (path === '/app/settings/theme') {
        if (method === 'POST') account.theme = body;
        return ok(method === 'GET' ? { theme_config: account.theme } : { ok: true });
      }
      if (path === '/app/settings/advanced') {
        if (method === 'POST') Object.assign(account.advanced, body);
        return ok({ advanced_settings: account.advanced });
      }
      if (path === '/app/notification-emails') return ok({ emails: account.emails });
      return ok();
    })
    .on('phone_request', ({ args }) => {
      if (args.method === 'POST') account.posts.push({ path: args.path, body: args.body });
      if (args.path === '/app/phone/numbers') return ok(account.phone);
      return ok();
    });
  bridge.account = account;
  return bridge;
}

async function openSettings(open, bridge, options) {
  const page = await open(bridge, options);
  await appShown(page);
  await page.click('#settings-btn');
  await page.waitForSelector('#cv-dt-preset option[value="midnight"]', { state: 'attached' });
  return page;
}

// The page's clock stops flowing with real time, so only the test moves it.
async function pauseClock(page) {
  await page.clock.pauseAt(await page.evaluate(() => Date.now() + 1000));
}

const token = (page, name) => page.evaluate((n) => getComputedStyle(document.documentElement).getPropertyValue(n).trim(), name);

test('a preset, a custom palette and a font paint at once, are saved, and survive a reload before the script runs', async ({ open, page: first, shot }) => {
  const bridge = accountBridge();
  const page = await openSettings(open, bridge, { theme: 'dark' });

  await page.selectOption('#cv-dt-preset', 'midnight');
  assert.equal(await token(page, '--bg'), '#0b1020');
  assert.equal(await token(page, '--surface-3'), '#2c354e'); // the raised surface 8 % towards the text

  // The background input makes the palette custom; the derived colours follow.
  await page.fill('#cv-dt-bg-primary', '#fdf6e3');
  assert.equal(await page.inputValue('#cv-dt-preset'), 'custom');
  assert.equal(await token(page, '--bg'), '#fdf6e3');
  assert.equal(await token(page, '--success'), '#16a34a'); // the status set for a light background
  for (const [id, value] of [['#cv-dt-bg-secondary', '#f4ecd8'], ['#cv-dt-text-primary', '#3b3a36'], ['#cv-dt-accent', '#b58900'], ['#cv-dt-border', '#e2d8c0']]) {
    await page.fill(id, value);
  }
  assert.equal(await token(page, '--text-muted'), '#9c988d'); // the text halfway to the background

  // The font list box, by keyboard.
  await page.click('#cv-dtfont-btn');
  await page.waitForFunction(() => document.activeElement?.id === 'cv-dtfont-search');
  await page.keyboard.type('garam');
  assert.deepEqual(await page.$$eval('.cv-dtfont-item', (els) => els.map((e) => e.textContent)), ['EB Garamond']);
  await page.keyboard.press('Enter');
  assert.equal(await page.evaluate(() => document.getElementById('cv-dtfont-menu').classList.contains('hidden')), true);
  assert.equal(await page.evaluate(() => document.activeElement?.id), 'cv-dtfont-btn');
  assert.equal(await page.textContent('#cv-dtfont-label'), 'EB Garamond');
  assert.equal(await token(page, '--app-font'), "'EB Garamond', serif");

  await page.click('button:has-text("Save") >> nth=0');
  await until(() => bridge.account.theme?.preset === 'custom', 'the theme saved');
  assert.equal(bridge.account.theme.base_font, 'eb-garamond');
  assert.equal(bridge.account.theme.vars['--bg-primary'], '#fdf6e3');
  assert.ok((await toastTexts(page)).includes('Theme saved'));
  await shot(page, 'settings-theme-custom');

  // Reload with the page's script held back: what shows is the pre-paint.
  let release;
  const held = new Promise((r) => { release = r; });
  await page.route(/\/assets\/.*\.js$/, async (route) => {
    await held;
    await route.continue();
  });
  await page.reload({ waitUntil: 'commit' });
  await page.waitForSelector('#loading');
  await page.waitForFunction(() => getComputedStyle(document.body).backgroundColor === 'rgb(253, 246, 227)');
  assert.equal(await page.evaluate(() => typeof window.switchPanel), 'undefined'); // no script yet
  assert.equal(await token(page, '--app-font'), "'EB Garamond', serif");
  assert.equal(await token(page, '--app-font-display'), "'EB Garamond', serif");
  await shot(page, 'pre-paint-custom');
  release();
  await appShown(page);
  assert.equal(await token(page, '--bg'), '#fdf6e3');
  assert.equal(first, page);
});

test('Discard goes back to what the account holds; the header cycle asks before replacing a saved palette', async ({ open }) => {
  const bridge = accountBridge({ theme: { preset: 'midnight', base_font: 'lora' } });
  const page = await openSettings(open, bridge);
  await page.waitForFunction(() => getComputedStyle(document.documentElement).getPropertyValue('--bg').trim() === '#0b1020');
  assert.equal(await page.textContent('#cv-dtfont-label'), 'Lora');

  await page.fill('#cv-dt-accent', '#ff0000');
  await page.click('#cv-dtfont-btn');
  await page.click('.cv-dtfont-item[data-font-id="inter"]');
  assert.equal(await token(page, '--accent'), '#ff0000');
  await page.click('button:has-text("Discard")');
  assert.equal(await page.inputValue('#cv-dt-preset'), 'midnight');
  assert.equal(await page.inputValue('#cv-dt-accent'), '#6c8cff');
  assert.equal(await token(page, '--accent'), '#6c8cff');
  assert.equal(await page.textContent('#cv-dtfont-label'), 'Lora');

  // The header's cycle would replace "Midnight" on the account: it asks.
  await page.click('#theme-toggle');
  await page.waitForSelector('#modal-confirm:not(.hidden)');
  assert.match(await page.textContent('#modal-confirm-msg'), /“Midnight” preset/);
  await page.click('#modal-confirm button:has-text("Cancel")');
  await settle();
  assert.equal(bridge.account.posts.filter((p) => p.path === '/app/settings/theme').length, 0);
  assert.equal(await token(page, '--bg'), '#0b1020');
  await page.click('#theme-toggle');
  await page.click('#modal-confirm-btn');
  await until(() => bridge.account.theme?.preset === 'light', 'the mode saved');
  assert.deepEqual(bridge.account.theme, { preset: 'light', base_font: 'lora' });
  assert.equal(await page.getAttribute('html', 'data-theme'), 'light');
  assert.equal(await page.getAttribute('#theme-toggle', 'title'), 'Theme: Light — click to change');
  // Discard now restores what the service holds: the light mode.
  await page.click('button:has-text("Discard")');
  assert.equal(await page.inputValue('#cv-dt-preset'), 'light');
});

test('the rest of Settings: advanced settings, start-up screen, e-mails, the update row; the font menu opens upwards near the bottom', async ({ open, shot }) => {
  const bridge = accountBridge();
  bridge.on('check_update_available', () => ({ available: true, current_version: '0.3.16', new_version: '0.3.17' }));
  const install = deferred();
  bridge.on('install_update', () => install.promise);
  const page = await openSettings(open, bridge, { theme: 'light' });
  await page.waitForSelector('#notif-email-section:not(.hidden)');
  assert.deepEqual(await page.$$eval('#notif-email-card-body .cv-verified-value', (els) => els.map((e) => e.textContent.trim())), ['ops@example.com (Ops)']);
  assert.equal(await page.textContent('#bf-update-badge'), 'New version v0.3.17 available');
  assert.equal(await page.isVisible('#bf-update-now'), true);
  assert.equal(await page.isVisible('#phone-section'), true);
  assert.equal(await page.locator('text=Explorer Integration').count(), 0); // nothing claimed on Linux
  assert.equal(await page.locator('text=Finder Integration').count(), 0);
  await page.click('.cv-adv-section > summary');
  assert.equal(await page.inputValue('#cv-adv-warmup'), '1.25');
  assert.equal(await page.isChecked('#cv-adv-model-cost'), false);
  await shot(page, 'settings-light');

  await page.fill('#cv-adv-warmup', '60.5');
  await page.click('.cv-adv-section button:has-text("Save")');
  assert.equal(await page.textContent('#cv-adv-status'), 'Enter 0–60 minutes.');
  await page.fill('#cv-adv-warmup', '2.5');
  await page.click('.cv-adv-section button:has-text("Save")');
  await until(() => bridge.account.advanced.warmup_seconds === 150, 'the warm-up saved');
  await page.check('#cv-adv-model-cost');
  await until(() => bridge.account.advanced.show_model_cost === true, 'the model cost saved');
  assert.deepEqual(bridge.account.posts.filter((p) => p.path === '/app/settings/advanced').map((p) => p.body),
    [{ warmup_seconds: 150 }, { show_model_cost: true }]);

  await page.selectOption('#cv-startup-panel', 'tasks');
  assert.equal(await page.evaluate(() => localStorage.getItem('cv_startup_panel')), 'tasks');

  // The font menu near the bottom of the window opens upwards.
  await page.setViewportSize({ width: 1100, height: 420 });
  await page.evaluate(() => document.getElementById('cv-dtfont-btn').scrollIntoView({ block: 'end' }));
  await page.click('#cv-dtfont-btn');
  assert.equal(await page.evaluate(() => document.getElementById('cv-dtfont-menu').classList.contains('open-up')), true);
  await page.keyboard.press('Escape');
  await page.setViewportSize({ width: 1100, height: 750 });

  await page.click('#bf-update-now');
  assert.equal(await page.textContent('#bf-update-now'), 'Downloading…');
  assert.equal(await page.textContent('#bf-update-badge'), 'Downloading update…');
  install.reject('signature check failed');
  await page.waitForFunction(() => document.getElementById('bf-update-badge').textContent === 'Update failed — try again');
  assert.equal(await page.isEnabled('#bf-update-now'), true);
});

test('the phone card: codes are six digits and go with the number they were sent to; the iMessage switch goes back on failure', async ({ open }) => {
  const bridge = accountBridge({ phone: {
    numbers: [{ id: 3, phone_e164: '+15550001111', verified: true }], textingNumbers: [{ display: '+1 (555) 010-0199' }],
    settings: { groupsEnabled: true, groupsVerifiedOnly: true, groupTriggerPhrase: '' }, defaultGroupTrigger: 'Hey Corvane',
  } });
  bridge.on('phone_request', ({ args }) => {
    bridge.account.posts.push({ path: args.path, body: args.body });
    if (args.path === '/app/phone/numbers') return { status: 200, json: bridge.account.phone };
    // The first failure says why; the second says nothing.
    if (args.path === '/app/phone/imessage-cards') return { status: 500, json: bridge.account.posts.filter((p) => p.path === args.path).length > 1 ? {} : { error: 'cards are down' } };
    return { status: 200, json: { ok: true } };
  });
  const page = await openSettings(open, bridge);
  await page.waitForSelector('#phone-section:not(.hidden)');
  assert.equal(await page.inputValue('#phone-groups-phrase'), 'Hey Corvane');
  assert.equal(await page.isVisible('#phone-groups-sub'), true);

  await page.fill('#phone-add-input', ' +15552223333 ');
  await page.click('#phone-card-body button:has-text("Send code")');
  await page.waitForSelector('#phone-verify-row:not(.hidden)');
  await page.fill('#phone-add-input', '+19999999999'); // edited since: the code still goes with the first
  for (const bad of ['12345', '123 456']) {
    await page.fill('#phone-code-input', bad);
    await page.click('#phone-verify-row button:has-text("Verify")');
  }
  await page.fill('#phone-code-input', '654321');
  await page.click('#phone-verify-row button:has-text("Verify")');
  await until(() => bridge.account.posts.some((p) => p.path === '/app/phone/verify-code'), 'the verify request');
  const sent = bridge.account.posts.filter((p) => p.path.endsWith('-code')).map((p) => p.body);
  assert.deepEqual(sent, [{ phone: '+15552223333' }, { phone: '+15552223333', code: '654321' }]);
  assert.ok((await toastTexts(page)).includes('Enter the 6-digit code sent to your phone.'));

  await page.fill('#phone-groups-phrase', '  ');
  await page.click('button:has-text("Save group settings")');
  assert.ok((await toastTexts(page)).includes('Enter a trigger phrase to enable group chats.'));
  assert.equal(bridge.account.posts.filter((p) => p.path === '/app/phone/settings').length, 0);

  await page.click('#phone-cards-enabled');
  await page.waitForFunction(() => document.getElementById('phone-cards-enabled').checked);
  assert.ok((await toastTexts(page)).includes('cards are down'));
  await page.click('#phone-cards-enabled');
  await until(async () => (await toastTexts(page)).includes('Could not save iMessage cards setting.'), 'the fallback text');
  assert.equal(await page.$eval('#phone-cards-enabled', (b) => b.checked), true);
  assert.ok(!(await toastTexts(page)).includes('HTTP 500'));
});

test('the Keyboard Shortcuts panel and the search button name the keys as Linux writes them', async ({ open }) => {
  const page = await open(standardBridge({ stored: signedInRecord() }));
  await appShown(page);
  assert.equal(await page.getAttribute('#omnisearch-btn', 'title'), 'Search (Ctrl+K)');
  await page.click('button[title="Keyboard Shortcuts"]');
  await page.waitForSelector('.shortcuts-table');
  const rows = await page.$$eval('.shortcuts-table tbody tr', (trs) => trs.map((tr) => [...tr.cells].map((c) => c.textContent)));
  assert.deepEqual(rows.slice(0, 6), [
    ['Quick invoke agent', 'Ctrl+Shift+C  (global — works anywhere on screen)'], ['Send quick task', 'Enter in Quick Task input'],
    ['Focus agents', 'Ctrl+2'], ['My files', 'Ctrl+1'], ['Upload file', 'Ctrl+O'], ['Settings', 'Ctrl+,'],
  ]);
  assert.ok(!rows.some(([action, keys]) => action === 'Sign out' || /[⌘⇧]|Double-tap/.test(keys)), JSON.stringify(rows));
});

test('the texting set-up: Re-setup starts at Groups, keeps "only verified senders", ignores Escape while pending, and shows Done after 12 s', async ({ open, page: pg, shot }) => {
  const bridge = accountBridge({ phone: {
    numbers: [{ id: 3, phone_e164: '+15550001111', verified: true }], textingNumbers: [{ display: '+1 (555) 010-0199' }],
    settings: { groupsEnabled: true, groupsVerifiedOnly: true, groupTriggerPhrase: 'Bot', groupToolsDefault: false }, defaultGroupTrigger: 'CorvaneBot',
  } });
  const saving = deferred();
  const intro = deferred(); // never answers
  bridge.on('phone_request', ({ args }) => {
    bridge.account.posts.push({ path: args.path, body: args.body });
    if (args.path === '/app/phone/numbers') return { status: 200, json: bridge.account.phone };
    if (args.path === '/app/phone/settings') return saving.promise;
    if (args.path === '/app/phone/intro') return intro.promise;
    return { status: 200, json: { ok: true } };
  });
  const page = await openSettings(open, bridge);
  await page.waitForSelector('#phone-section:not(.hidden)');
  await page.click('button:has-text("Re-setup →")');
  await page.waitForSelector('#cvn-tset-groups');
  assert.deepEqual(await page.$$eval('#cvn-tset-steps span', (els) => els.map((e) => e.className)),
    ['cvn-tset-step complete', 'cvn-tset-step complete', 'cvn-tset-step active', 'cvn-tset-step']);
  assert.equal(await page.$eval('#cvn-tset-bar .cvn-tset-bar-fill', (e) => e.style.width), '75%');
  await shot(page, 'texting-setup-groups');

  await pauseClock(page);
  await page.click('#cvn-tset-continue');
  await page.waitForFunction(() => document.getElementById('cvn-tset-status').textContent === 'Saving…');
  await page.keyboard.press('Escape');
  await page.mouse.click(5, 5); // the backdrop
  assert.equal(await page.isVisible('#cvn-tset-overlay'), true);
  saving.resolve({ status: 200, json: { ok: true, settings: {} } });
  await page.waitForFunction(() => document.getElementById('cvn-tset-status')?.textContent === 'Texting you a hello…');
  const settings = bridge.account.posts.find((p) => p.path === '/app/phone/settings').body;
  assert.deepEqual(settings, { groupsEnabled: true, groupsVerifiedOnly: true, groupTriggerPhrase: 'Bot' });
  assert.deepEqual(bridge.account.posts.find((p) => p.path === '/app/phone/intro').body, { phone: '+15550001111', source: 'settings' });
  await page.keyboard.press('Escape');
  assert.equal(await page.isVisible('#cvn-tset-overlay'), true);

  await page.clock.fastForward(11_900);
  assert.equal(await page.locator('text=Your number\'s verified').count(), 0);
  await page.clock.fastForward(200);
  await page.waitForSelector('text=Your number\'s verified');
  assert.match(await page.textContent('.cvn-tset-callout'), /Text Corvane at \+1 \(555\) 010-0199/);
  await page.keyboard.press('Escape');
  await page.waitForSelector('#cvn-tset-overlay', { state: 'detached' });
  assert.equal(pg, page);
});

test('the texting set-up from scratch: send, resend with its 30 s countdown, verify', async ({ open }) => {
  const bridge = accountBridge();
  bridge.on('phone_request', ({ args }) => {
    bridge.account.posts.push({ path: args.path, body: args.body });
    if (args.path === '/app/phone/numbers') return { status: 200, json: bridge.account.phone };
    if (args.path === '/app/phone/verify-code') {
      bridge.account.phone = { ...bridge.account.phone, numbers: [{ id: 1, phone_e164: args.body.phone, verified: true }] };
    }
    return { status: 200, json: { ok: true } };
  });
  const page = await openSettings(open, bridge);
  await page.waitForSelector('#phone-section:not(.hidden)');
  await page.click('button:has-text("Set up texting")');
  await page.click('#cvn-tset-send');
  assert.equal(await page.textContent('#cvn-tset-status'), 'Enter a phone number.');
  await page.fill('#cvn-tset-phone', '+15554443333');
  await page.press('#cvn-tset-phone', 'Enter');
  await page.waitForSelector('#cvn-tset-code');
  await pauseClock(page);
  await page.click('#cvn-tset-resend');
  await page.waitForFunction(() => document.getElementById('cvn-tset-resend').textContent === 'Resend in 30s');
  await page.dispatchEvent('#cvn-tset-resend', 'click'); // disabled: nothing sent
  await page.clock.runFor(29_000);
  assert.equal(await page.textContent('#cvn-tset-resend'), 'Resend in 1s');
  await page.clock.runFor(1_100);
  assert.equal(await page.textContent('#cvn-tset-resend'), 'Resend code');
  assert.equal(bridge.account.posts.filter((p) => p.path === '/app/phone/request-code').length, 2);
  await page.fill('#cvn-tset-code', '123456');
  await page.press('#cvn-tset-code', 'Enter');
  await page.waitForSelector('#cvn-tset-groups');
  await page.click('button:has-text("Skip") >> nth=-1');
  await page.waitForSelector('text=Your number\'s verified');
  await page.click('.cvn-tset-actions button:has-text("Done")');
  await page.waitForSelector('#phone-card-body :text("+15554443333")');
});

test('a web-font service that never answers does not hold up the first paint', async ({ page, baseUrl }) => {
  const asked = [];
  await page.route((url) => url.hostname === 'fonts.googleapis.com', (route) => { asked.push(route.request().url()); }); // never answered
  await page.addInitScript(() => localStorage.setItem('cv_theme_config', JSON.stringify({ preset: 'dark', base_font: 'lora' })));
  // The real clock (the paint timings need it), so a session valid now.
  const bridge = accountBridge({ theme: { preset: 'dark', base_font: 'lora' } });
  bridge.store.set('bf_desktop_auth_v2', record({ accessExp: Date.now() + 60 * MIN, refreshExp: Date.now() + 600 * MIN }));
  await bridge.attach(page);
  // Not waiting for "load": that waits for every style sheet, the hanging ones too.
  await page.goto(`${baseUrl}/index.html`, { waitUntil: 'commit' });
  // A render-blocking style sheet that never arrives means no paint at all.
  await until(() => page.evaluate(() => performance.getEntriesByType('paint').some((e) => e.name === 'first-contentful-paint')), 'the first paint');
  await appShown(page);
  assert.ok(asked.some((u) => u.includes('family=Krona+One')) && asked.some((u) => u.includes('family=Lora')), asked.join(' '));
  assert.equal(await token(page, '--app-font'), "'Lora', serif");
});
