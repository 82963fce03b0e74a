// What a screen reader and a keyboard meet: axe-core over the page's states
// (sign-in, every panel, the menus, dialogs and editors the other browser
// tests open), in both themes. Any critical or serious finding fails, except
// colour contrast drawn in the design tokens listed below.
import AxeBuilder from '@axe-core/playwright';
import {
  test, assert, standardBridge, record, authShown, appShown, settle,
} from './support/fixtures.mjs';
import { A11Y_STATES, worldBridge } from './support/a11y-states.mjs';

// The text's design tokens are the product's palette (the page's shell
// defines them for both themes): text drawn in one of them keeps the
// contrast the palette gives it. Colours a feature picks itself are checked.
const EXEMPT_TEXT_TOKENS = ['--text', '--text-muted', '--text-subtle', '--accent', '--accent-fg', '--danger', '--success', '--warn', '--spark'];

const GRAVE = new Set(['critical', 'serious']);

// Which of `selectors` draw their text in one of the exempt tokens: each
// token is given a colour of its own for a moment, and an element whose
// colour follows it takes its colour from that token (a colour written out
// in a feature's style, even one equal to a token's value, does not).
// Answers each element's own colour too, as #rrggbb.
function drawnInTokens(page, selectors) {
  return page.evaluate(([names, sels]) => {
    const hex = (rgb) => `#${(rgb.match(/\d+/g) || []).slice(0, 3).map((n) => Number(n).toString(16).padStart(2, '0')).join('')}`;
    const elements = sels.map((sel) => document.querySelector(sel));
    const own = elements.map((el) => (el ? hex(getComputedStyle(el).color) : null));
    const root = document.documentElement.style;
    const saved = names.map((n) => [n, root.getPropertyValue(n), root.getPropertyPriority(n)]);
    const still = document.createElement('style');
    still.textContent = '* { transition: none !important; }';
    document.head.appendChild(still);
    const marks = new Set();
    names.forEach((n, i) => {
      root.setProperty(n, `rgb(1, 2, ${i + 3})`, 'important');
      marks.add(`rgb(1, 2, ${i + 3})`);
    });
    const token = elements.map((el) => Boolean(el) && marks.has(getComputedStyle(el).color));
    for (const [n, v, prio] of saved) {
      if (v) root.setProperty(n, v, prio);
      else root.removeProperty(n);
    }
    still.remove();
    return elements.map((_, i) => ({ token: token[i], colour: own[i] }));
  }, [EXEMPT_TEXT_TOKENS, selectors]);
}

// The findings of one state, as "rule: target" lines.
async function findings(page) {
  // Fades (a panel coming in, a toast) end first: mid-way their text is
  // paler than it ever stays.
  await page.waitForFunction(() => document.getAnimations()
    .every((a) => a.playState !== 'running' || a.effect?.getComputedTiming().iterations === Infinity), null, { timeout: 3000 }).catch(() => {});
  const result = await new AxeBuilder({ page }).analyze();
  const out = [];
  for (const v of result.violations) {
    if (!GRAVE.has(v.impact)) continue;
    let nodes = v.nodes;
    if (v.id === 'color-contrast') {
      // Exempt only as the token draws it: text the page dims (opacity, a
      // translucent colour) reaches the eye in a colour of the page's own.
      const drawn = await drawnInTokens(page, nodes.map((n) => n.target[0]));
      nodes = nodes.filter((n, i) => {
        const seen = n.any.find((c) => c.data?.fgColor)?.data.fgColor;
        return !(drawn[i].token && seen === drawn[i].colour);
      });
    }
    for (const node of nodes) {
      out.push(`${v.id}: ${node.target.join(' ')} (${node.failureSummary.split('\n').slice(1, 2).join('').trim()})`);
    }
  }
  return out;
}

for (const theme of ['dark', 'light']) {
  test(`no critical or serious accessibility finding in the ${theme} theme`, async ({ open }) => {
    test.setTimeout(240_000);
    const report = [];
    let states = 0;

    const signIn = await open(standardBridge(), { theme, clock: false });
    await authShown(signIn);
    for (const line of await findings(signIn)) report.push(`[sign-in] ${line}`);
    states += 1;

    const now = Date.now();
    const bridge = worldBridge(standardBridge({ stored: record({ accessExp: now + 3_600_000, refreshExp: now + 30 * 86_400_000 }) }));
    const page = await open(bridge, { page: await signIn.context().newPage(), theme, clock: false });
    await appShown(page);
    page.setDefaultTimeout(5000);
    for (const state of A11Y_STATES) {
      try {
        await state.reach(page);
      } catch (err) {
        throw new Error(`reaching "${state.name}": ${err.message}`);
      }
      await settle(350); // the panel's fade-in
      for (const line of await findings(page)) report.push(`[${state.name}] ${line}`);
      states += 1;
      if (state.leave) await state.leave(page);
    }
    console.log(`axe (${theme}): ${states} states checked, ${report.length} findings`);
    assert.deepEqual(report, []);
  });
}
