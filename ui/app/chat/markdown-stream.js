// Rendering a reply that grows while it streams. The text is cut at its
// last settled block boundary: everything before it is rendered once and
// never touched again, only the unfinished tail is rendered anew each frame.
// So a long reply costs one small render per frame instead of a render of
// the whole text, and the page changes only where the text did. When the
// reply ends, the message list renders the whole text at once, so any
// difference the cuts made (a loose list drawn as two) lasts only while the
// reply streams.
import { renderMarkdown } from '../core/sanitize.js';

const FENCE = /^ {0,3}(`{3,}|~{3,})/;

// The end of the last block that later text can no longer change, scanning
// from `from` (a boundary found before, or 0). A boundary is the end of a
// blank line outside a code fence that a line starting in its first column
// follows: that line begins a new block, whatever comes after it.
export function stableBoundary(text, from = 0) {
  let boundary = from;
  let fence = null; // the opening marker while inside a fenced block
  let pending = -1; // end of a blank line waiting to see how the next line starts
  let at = from;
  while (at < text.length) {
    const nl = text.indexOf('\n', at);
    const complete = nl !== -1;
    const line = complete ? text.slice(at, nl) : text.slice(at);
    if (pending !== -1 && line.length && line[0] !== ' ' && line[0] !== '\t') boundary = pending;
    if (!complete) break;
    pending = -1;
    const marker = FENCE.exec(line);
    if (fence) {
      if (marker && marker[1][0] === fence[0] && marker[1].length >= fence.length && !line.slice(marker[0].length).trim()) fence = null;
    } else if (marker) {
      fence = marker[1];
    } else if (!line.trim()) {
      pending = nl + 1;
    }
    at = nl + 1;
  }
  return boundary;
}

// Keeps one element filled with the rendered text: `update(text)` after
// every change. The settled part and the tail each live in a wrapper that
// takes no box of its own (display: contents), so the bubble lays out as if
// the blocks were its own children.
export function createStreamingMarkdown(el) {
  let settledText = '';
  let tailHtml = null;
  let done;
  let tail;

  function reset() {
    el.innerHTML = '<div class="qc-md-settled"></div><div class="qc-md-tail"></div>';
    [done, tail] = el.children;
    settledText = '';
    tailHtml = null;
  }
  reset();

  return {
    update(text) {
      const source = typeof text === 'string' ? text : '';
      if (!el.contains(done) || !el.contains(tail) || source.length < settledText.length || !source.startsWith(settledText)) reset();
      const end = stableBoundary(source, settledText.length);
      if (end > settledText.length) {
        done.insertAdjacentHTML('beforeend', renderMarkdown(source.slice(settledText.length, end)));
        settledText = source.slice(0, end);
      }
      const html = renderMarkdown(source.slice(settledText.length));
      if (html !== tailHtml) {
        tail.innerHTML = html;
        tailHtml = html;
      }
    },
    get settledLength() {
      return settledText.length;
    },
  };
}
