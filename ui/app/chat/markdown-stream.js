// Rendering a reply that grows while it streams. The text is cut at its
// last safe block boundary (core/markdown-blocks.js): everything before it
// is rendered once and never touched again, only the unfinished tail is
// rendered anew at each patch and brought up to it node by node. So a long
// reply costs one small render per patch instead of a render of the whole
// text, and the page changes only where the text did. The pieces render as
// the whole text would, so the finished reply can keep what was drawn.
import { renderMarkdown } from '../core/sanitize.js';
import { createCutScanner } from '../core/markdown-blocks.js';
import { patchMarkup } from '../core/keyed-list.js';

// Keeps one element filled with a growing text. `append(delta)` takes each
// piece as it arrives and renders a piece that became settled at once (off
// the page: the markup waits in a queue); `update(text)` brings the element
// up to the whole text, drawing what is queued and the tail. The renderer
// never reads the whole text while it streams: a text built by appending is
// costly to read again and again in WebKit's script engine.
//
// The settled part and the tail each live in a wrapper that takes no box of
// its own (display: contents), so the bubble lays out as if the blocks were
// its own children.
export function createStreamingMarkdown(el) {
  let consumed = 0; // characters taken, settled or in the tail
  let tailText = ''; // since the last cut
  let queued = []; // markup of settled pieces not yet on the page
  let scanner = createCutScanner();
  let done;
  let tail;

  function reset() {
    scanner = createCutScanner();
    el.innerHTML = '<div class="qc-md-settled"></div><div class="qc-md-tail"></div>';
    [done, tail] = el.children;
    consumed = 0;
    tailText = '';
    queued = [];
  }
  reset();

  function append(delta) {
    if (typeof delta !== 'string' || !delta) return;
    tailText += delta;
    consumed += delta.length;
    const cuts = scanner.feed(tailText);
    if (cuts.length) {
      const cut = cuts[cuts.length - 1];
      queued.push(renderMarkdown(tailText.slice(0, cut)));
      tailText = tailText.slice(cut);
      scanner.shift(cut);
    }
  }

  function draw() {
    if (queued.length) {
      done.insertAdjacentHTML('beforeend', queued.join(''));
      queued = [];
    }
    // In place: the tail's text mostly grows at its end, so mostly one text
    // node changes.
    patchMarkup(tail, renderMarkdown(tailText));
  }

  return {
    append,
    update(text) {
      const source = typeof text === 'string' ? text : '';
      // Everything was appended: only draw. Otherwise start over from the text.
      if (source.length !== consumed || !el.contains(done) || !el.contains(tail)) {
        reset();
        append(source);
      }
      draw();
    },
    get settledLength() {
      return consumed - tailText.length;
    },
  };
}
