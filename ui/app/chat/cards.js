// The cards that agent actions add to a reply (clarifying questions,
// suggestions, browser frames, created tasks, proposals, the sponsored
// card). The turn core keeps their data on the reply; each card's renderer
// registers here and the message list places them in this order.
const renderers = new Map(); // kind -> (msg, index) => markup

// The cards of a finished reply, in order, inside its wrapper.
export const FINAL_CARDS = ['clarify', 'suggestions', 'frames', 'takeover', 'mcpToolChoice', 'githubLink',
  'githubSetup', 'tasksCreated', 'pagesCreated', 'taskProposal', 'runbookProposal'];
// The cards a streaming reply shows.
export const STREAMING_CARDS = ['frames', 'takeover'];
// Drawn after the wrapper, still in the row.
export const ROW_CARDS = ['ad'];

const KINDS = new Set([...FINAL_CARDS, ...ROW_CARDS]);

export function registerCardRenderer(kind, render) {
  if (!KINDS.has(kind)) throw new TypeError(`unknown card ${kind}`);
  if (typeof render !== 'function') throw new TypeError(`card ${kind} needs a function`);
  renderers.set(kind, render);
}

export function cardsMarkup(kinds, msg, index) {
  let out = '';
  for (const kind of kinds) {
    const render = renderers.get(kind);
    if (!render) continue;
    try {
      out += render(msg, index) || '';
    } catch (e) {
      console.error(`[BF] ${kind} card failed:`, e);
    }
  }
  return out;
}
