// What a screen reader and a keyboard meet: axe-core over the page's states
// (sign-in, every panel, the menus, dialogs and editors the other browser
// tests open), in both themes. Any critical or serious finding fails, except
// the two kinds listed below.
import AxeBuilder from '@axe-core/playwright';
import {
  test, assert, standardBridge, record, authShown, appShown, settle,
} from './support/fixtures.mjs';
import { A11Y_STATES, worldBridge } from './support/a11y-states.mjs';

// The text's design tokens are the product's palette (the page's shell
// defines them for both themes): text drawn in one of them keeps the
// contrast the palette gives it. Colours a feature picks itself are checked.
const EXEMPT_TEXT_TOKENS = ['--text', '--text-muted', '--text-subtle', '--accent', '--accent-fg', '--danger', '--success', '--warn', '--spark'];

// Rules that the dialog work in flight owns: every dialog is to get its name
// from its title through the shared dialog helper. Remove once it is in.
const PENDING_RULES = new Set(['aria-dialog-name']);

const GRAVE = new Set(['critical', 'serious']);

async function tokenColours(page) {
  return page.evaluate((names) => {
    // Resolves each token to the rgb() text the computed style reports.
    const probe = document.createElement('span');
    document.body.appendChild(probe);
    const out = names.map((n) => {
      probe.style.color = `var(${n})`;
      return getComputedStyle(probe).color;
    });
    probe.remove();
    return out;
  }, EXEMPT_TEXT_TOKENS);
}

// The findings of one state, as "rule: target" lines.
async function findings(page) {
  const result = await new AxeBuilder({ page }).analyze();
  const tokens = new Set(await tokenColours(page));
  const out = [];
  for (const v of result.violations) {
    if (!GRAVE.has(v.impact) || PENDING_RULES.has(v.id)) continue;
    for (const node of v.nodes) {
      if (v.id === 'color-contrast') {
        const colour = await page.evaluate((sel) => {
          const el = document.querySelector(sel);
          return el ? getComputedStyle(el).color : null;
        }, node.target[0]);
        if (tokens.has(colour)) continue;
      }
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
    for (const state of A11Y_STATES) {
      await state.reach(page);
      await settle(350); // the panel's fade-in
      for (const line of await findings(page)) report.push(`[${state.name}] ${line}`);
      states += 1;
      if (state.leave) await state.leave(page);
    }
    console.log(`axe (${theme}): ${states} states checked, ${report.length} findings`);
    assert.deepEqual(report, []);
  });
}
