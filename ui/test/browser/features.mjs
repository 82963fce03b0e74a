// The feature seam: a feature added by one register call works end to end
// through the shell.
import { test, assert, standardBridge, signedInRecord, appShown } from './support/fixtures.mjs';

test('a feature registered by one call gets its panel, handler, key, event, deep link and service', async ({ open }) => {
  const bridge = standardBridge({ stored: signedInRecord() });
  const page = await open(bridge, { harness: true });
  await appShown(page);
  const seen = () => page.evaluate(() => window.__sampleFeature.slice());
  assert.deepEqual(await seen(), ['start:true']);

  await page.evaluate(() => window.switchPanel('sample'));
  assert.equal(await page.textContent('#sample-title'), 'Sample');
  await page.click('#sample-btn');
  await page.keyboard.press('g');
  bridge.emit('sample-event', { n: 7 });
  bridge.emit('bf-deep-link-forwarded', ['corvane://sample/open?x=1', 'corvane://elsewhere']);
  await page.waitForFunction(() => window.__sampleFeature.length >= 6);
  await page.evaluate(() => window.switchPanel('files'));
  bridge.on('desktop_auth_logout', () => ({ ok: true }));
  await page.click('button:has-text("Sign Out")');
  await page.waitForFunction(() => window.__sampleFeature.includes('stop'));
  assert.deepEqual(await seen(), [
    'start:true', 'load', 'greet:button', 'key:g', 'event:7', 'link:corvane://sample/open?x=1', 'leave:files', 'stop',
  ]);
});
