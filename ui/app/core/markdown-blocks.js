// Where a Markdown text can be cut into pieces that render the same apart
// as together: after a blank line, outside code fences and raw HTML blocks,
// before a line that starts in its first column and does not continue a
// list. The renderer works piece by piece (the Markdown library slows down
// sharply on long inputs in WebKit's script engine), and a streaming reply
// renders each finished piece once.

const FENCE = /^ {0,3}(`{3,}|~{3,})/;
const LIST_ITEM = /^(?:[-+*]|\d{1,9}[.)])(?:[ \t]|$)/;
// Raw HTML blocks that may hold blank lines, with what ends them.
const HTML_BLOCKS = [
  [/^ {0,3}<(?:pre|script|style|textarea)(?:[\s>]|$)/i, /<\/(?:pre|script|style|textarea)>/i],
  [/^ {0,3}<!--/, /-->/],
  [/^ {0,3}<\?/, /\?>/],
  [/^ {0,3}<![A-Za-z]/, />/],
  [/^ {0,3}<!\[CDATA\[/, /\]\]>/],
];
// A link reference definition applies to the whole text: such a text is
// not cut at all.
const REFERENCE_DEFINITION = /^ {0,3}\[[^\]]+\]:/m;

export const hasReferenceDefinitions = (text) => REFERENCE_DEFINITION.test(text);

// Finds cuts in a text that only grows, looking at each line once: feed it
// the text after every growth and it answers the cuts that became known.
// `shift(n)` tells it the caller dropped the first n characters (up to a
// cut). A blank line's cut is decided by how the next line starts: at once
// when that line cannot be a list item, else when it is complete.
export function createCutScanner() {
  let fence = null; // the opening marker while inside a fenced block
  let htmlEnd = null; // what ends the raw HTML block we are in
  let pending = -1; // end of a blank line, waiting for how the next line starts
  let at = 0; // start of the first line not yet looked at

  function decide(text, nl) {
    const head = nl === -1 ? text.slice(at, at + 12) : text.slice(at, Math.min(nl, at + 12));
    if (!head.length) {
      if (nl === -1) return false; // the next line has not begun
      pending = -1; // another blank line: it waits in turn
      return true;
    }
    if (head[0] === ' ' || head[0] === '\t') {
      pending = -1;
      return true;
    }
    // "12." or "3)" with its space needs up to 11 characters to be known.
    if (nl === -1 && head.length < 12 && /^\d{1,9}$|^\d{1,9}[.)]$/.test(head)) return false;
    const isItem = LIST_ITEM.test(head);
    const cut = isItem ? -1 : pending;
    pending = -1;
    return cut === -1 ? true : cut;
  }

  return {
    feed(text) {
      const cuts = [];
      while (at < text.length) {
        const nl = text.indexOf('\n', at);
        if (pending !== -1) {
          const decided = decide(text, nl);
          if (decided === false) break;
          if (decided !== true) cuts.push(decided);
        }
        if (nl === -1) break;
        const line = text.slice(at, nl);
        if (fence) {
          const marker = FENCE.exec(line);
          if (marker && marker[1][0] === fence[0] && marker[1].length >= fence.length && !line.slice(marker[0].length).trim()) fence = null;
        } else if (htmlEnd) {
          if (htmlEnd.test(line)) htmlEnd = null;
        } else if (!line.trim()) {
          pending = nl + 1;
        } else if (line.trimStart()[0] === '<' || line.trimStart()[0] === '`' || line.trimStart()[0] === '~') {
          const marker = FENCE.exec(line);
          const html = HTML_BLOCKS.find(([startRe]) => startRe.test(line));
          if (marker) fence = marker[1];
          else if (html && !html[1].test(line.slice(line.indexOf('<') + 1))) htmlEnd = html[1];
        }
        at = nl + 1;
      }
      return cuts;
    },
    shift(n) {
      at -= n;
      if (pending !== -1) pending -= n;
    },
  };
}

// The cut positions in text after `from` (0 or a cut found before), in
// order. The end of the text is no cut: its last piece may still grow.
export function blockCuts(text, from = 0) {
  const scanner = createCutScanner();
  if (from) {
    scanner.shift(-from);
  }
  return scanner.feed(text);
}

// The last cut after `from`, or `from` when there is none.
export function lastBlockCut(text, from = 0) {
  const cuts = blockCuts(text, from);
  return cuts.length ? cuts[cuts.length - 1] : from;
}

// The text in pieces of about `target` characters, cut only where cutting
// is safe.
export function markdownPieces(text, target = 512) {
  if (text.length <= target || hasReferenceDefinitions(text)) return [text];
  const pieces = [];
  let start = 0;
  for (const cut of blockCuts(text)) {
    if (cut - start >= target) {
      pieces.push(text.slice(start, cut));
      start = cut;
    }
  }
  pieces.push(text.slice(start));
  return pieces;
}
