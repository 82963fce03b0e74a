// The page's shell: the theme painted before the script, and links in
// rendered content.
import {
  test, assert, standardBridge, record, authShown, appShown, settle, T0, MIN,
} from './support/fixtures.mjs';

test('the stored theme is painted before the script runs', async ({ open, page: probePage, context, shot }) => {
  // "auto" follows the system's preference; an unknown mode reads as "auto".
  await probePage.emulateMedia({ colorScheme: 'dark' });
  const probe = await open(standardBridge(), { theme: 'sepia' });
  await authShown(probe);
  assert.deepEqual(await probe.evaluate(() => [document.documentElement.getAttribute('data-theme'), getComputedStyle(document.body).backgroundColor]), ['auto', 'rgb(15, 15, 15)']);
  const bridge = standardBridge({ stored: record({ accessExp: T0 + 60 * MIN }) });
  const page = await open(bridge, { page: await context.newPage(), theme: 'light' });
  await appShown(page);
  const look = await page.evaluate(() => ({
    theme: document.documentElement.getAttribute('data-theme'),
    bg: getComputedStyle(document.body).backgroundColor,
    platform: document.documentElement.classList.contains('platform-linux'),
  }));
  assert.deepEqual(look, { theme: 'light', bg: 'rgb(255, 255, 255)', platform: true });
  await shot(page, 'app-light');
  bridge.on('desktop_auth_logout', () => ({ ok: true }));
  await page.click('button:has-text("Sign Out")');
  await authShown(page);
  await shot(page, 'sign-in-light');
});

test('web links in rendered content open in the browser; its data attributes do nothing', async ({ open }) => {
  const bridge = standardBridge({ stored: record({ accessExp: T0 + 60 * MIN }) });
  const page = await open(bridge, { harness: true });
  await appShown(page);
  const before = page.url();
  await page.evaluate(() => {
    const host = document.getElementById('main-content');
    host.insertAdjacentHTML('beforeend', window.__bfTest.renderedContentHost(
      '<a id="md-link" href="https://example.com/docs">docs</a> <a id="md-js" href="javascript:window.__pwned=1">js</a>'
      + '<img src="x" onerror="window.__pwned=1"><button id="md-tg" data-bf-tg-username="evil_bot">tg</button>',
    ));
    host.insertAdjacentHTML('beforeend', '<button id="own-tg" data-bf-tg-username="good_bot">tg</button>');
  });
  assert.deepEqual(await page.evaluate(() => ({
    handlers: document.querySelectorAll('[data-bf-markdown] [onerror]').length,
    jsHref: document.getElementById('md-js').getAttribute('href'),
    tg: document.getElementById('md-tg').hasAttribute('data-bf-tg-username'),
  })), { handlers: 0, jsHref: null, tg: false });
  await page.evaluate(() => document.getElementById('md-tg').setAttribute('data-bf-tg-username', 'evil_bot'));
  await page.click('#md-js');
  await page.click('#md-link');
  await page.click('#md-tg');
  await page.click('#own-tg');
  await settle();
  assert.equal(page.url(), before);
  assert.equal(await page.evaluate(() => window.__pwned), undefined);
  assert.deepEqual(bridge.callsOf('plugin:shell|open').map((c) => c.args.path), ['https://example.com/docs', 'https://t.me/good_bot']);
});
