// A feature that exists only in the test harness: one `register` call, no
// shell file touched, and it gets a panel, an inline handler, a key, a
// native event, a deep link and a signed-in service like any real feature.
import { register } from '../../../app/core/registry.js';

const seen = [];
window.__sampleFeature = seen;

register({
  name: 'sample',
  handlers: { sampleGreet: (who) => seen.push(`greet:${who}`) },
  panels: {
    sample: {
      render: () => '<h1 id="sample-title">Sample</h1><button id="sample-btn" onclick="sampleGreet(\'button\')">Greet</button>',
      load: () => seen.push('load'),
      leave: (to) => seen.push(`leave:${to}`),
    },
  },
  keys: [{ handle: (e, ctx) => (ctx.plain && !ctx.editable && e.key === 'g' ? (seen.push('key:g'), true) : false) }],
  events: { 'sample-event': (payload) => seen.push(`event:${payload.n}`) },
  deepLinks: [{ matches: (path) => path.startsWith('sample/open'), open: (url) => seen.push(`link:${url}`) }],
  services: [{ order: 90, start: (ctx) => seen.push(`start:${ctx.restored}`), stop: () => seen.push('stop') }],
});
