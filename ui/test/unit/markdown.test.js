import { describe, expect, it } from 'vitest';
import { Marked } from 'marked';
import { blockCuts, createCutScanner, lastBlockCut, markdownPieces } from '../../app/core/markdown-blocks.js';
import { renderMarkdown } from '../../app/core/sanitize.js';
import { createStreamingMarkdown } from '../../app/chat/markdown-stream.js';
import { renderMarkdownWithMentions, stripMentionTokens, textToChipsMarkup, mentionToken } from '../../app/core/mentions.js';

const marked = new Marked({ gfm: true, breaks: true, async: false });

// Texts whose blocks a careless cut would change: loose lists, blank lines
// in code fences and raw HTML, indented continuations, tables.
const SAMPLES = {
  'loose list': '- one\n\n- two\n\n  still two\n\n- three\n\nAfter the list.',
  'ordered loose list': '1. first\n\n2. second\n\n10) third',
  'fence with blank lines': 'Code:\n\n```js\nconst a = 1;\n\n\nconst b = 2;\n```\n\nDone.',
  'tilde fence and a longer closing fence': '~~~\nx\n\ny\n~~~~\n\nz',
  'unclosed fence': 'text\n\n```\ncode\n\nmore code',
  'raw html with blank lines': '<pre>\nkeep\n\nthis\n</pre>\n\nafter',
  'html comment': '<!-- a\n\nb -->\n\nc',
  'indented code after a blank line': 'para\n\n    code\n\n    more\n\nend',
  'table then heading': '| a | b |\n|---|---|\n| 1 | 2 |\n\n## Title\n\ntext  \nwith break\nand newline',
  'blockquotes': '> quoted\n\n> another\n\nplain',
  'nested list with blank line': '- a\n  - b\n\n  - c\n- d',
  'setext heading': 'Title\n===\n\nBody',
  'several blank lines': 'a\n\n\n\nb\n\n\n- c\n\n\n- d',
  'numbered line that is no list': 'In\n\n1999 it began.\n\n12345678901. not a list either',
};

describe('cutting Markdown into pieces', () => {
  it.each(Object.entries(SAMPLES))('%s renders the same cut at every safe place', (_, text) => {
    const pieces = markdownPieces(text, 1);
    expect(pieces.join('')).toBe(text);
    expect(pieces.map((p) => marked.parse(p)).join('')).toBe(marked.parse(text));
  });

  it('cuts paragraphs but not inside fences, loose lists or before indented lines', () => {
    const text = 'a\n\nb\n\n```\nc\n\nd\n```\n\n- e\n\n- f\n\n  g\n\nh';
    const cuts = blockCuts(text);
    expect(cuts.map((c) => text.slice(c, c + 1))).toEqual(['b', '`', 'h']);
    expect(lastBlockCut('one\n\ntw')).toBe(5);
    expect(lastBlockCut('one\n\n')).toBe(0); // the next line is not there yet
    expect(lastBlockCut('x\n\ny', 3)).toBe(3);
  });

  it('does not cut a text with link reference definitions', () => {
    const text = `${'para\n\n'.repeat(2000)}[x]: https://example.com\n\nsee [x]`;
    expect(markdownPieces(text, 64)).toEqual([text]);
  });

  it('a long reply renders in pieces as a whole', () => {
    const section = (n) => `## Part ${n}\n\n- item **${n}**\n- \`code\`\n\n| a | b |\n|---|---|\n| ${n} | x |\n\n\`\`\`\nline\n\nline\n\`\`\`\n\n`;
    const text = Array.from({ length: 300 }, (_, n) => section(n)).join('');
    const pieces = markdownPieces(text);
    expect(pieces.length).toBeGreaterThan(5);
    expect(pieces.map((p) => marked.parse(p)).join('')).toBe(marked.parse(text));
  });
});

// What the sanitiser keeps is checked in a real browser (test/browser/chat.mjs):
// the unit tests' DOM does not sanitise as browsers do.
describe('mention tokens', () => {
  it('mention tokens become chips; labels stay text', () => {
    const text = `See ${mentionToken('page', 'Q3 <plan>')} and ${mentionToken('task', 'Fix [x]')}`;
    expect(text).toBe('See @[Page: Q3 <plan>] and @[Task: Fix x]');
    expect(stripMentionTokens(text)).toBe('See Q3 <plan> and Fix x');
    const host = document.createElement('div');
    host.innerHTML = textToChipsMarkup(text, [{ type: 'page', id: 'p1', label: 'Q3 <plan>' }], { editable: true });
    const chips = host.querySelectorAll('.qc-mention-chip');
    expect([...chips].map((c) => [c.dataset.type, c.dataset.id, c.dataset.label])).toEqual([['page', 'p1', 'Q3 <plan>'], ['task', '', 'Fix x']]);
    host.innerHTML = renderMarkdownWithMentions(`**Due** ${mentionToken('file', 'a&b.pdf')}`);
    expect(host.querySelector('.qc-mention-chip-label').textContent).toBe('a&b.pdf');
    expect(host.querySelector('strong').textContent).toBe('Due');
  });
});

describe('the streaming renderer', () => {
  it('renders the settled part once and only the tail anew, ending as a full render would', () => {
    const el = document.createElement('div');
    const r = createStreamingMarkdown(el);
    const text = SAMPLES['loose list'] + '\n\n' + SAMPLES['fence with blank lines'] + '\n\n' + SAMPLES['table then heading'];
    let settledNode = null;
    const tail = el.querySelector('.qc-md-tail');
    const fresh = document.createElement('div');
    for (let n = 0; n < text.length; n += 7) {
      r.append(text.slice(n, n + 7));
      r.update(text.slice(0, n + 7));
      if (r.settledLength > 0 && !settledNode) settledNode = el.querySelector('.qc-md-settled').firstChild;
      // The tail, patched in place, is what a render of its text gives.
      fresh.innerHTML = renderMarkdown(text.slice(r.settledLength, n + 7));
      expect(tail.innerHTML).toBe(fresh.innerHTML);
    }
    r.update(text);
    expect(el.querySelector('.qc-md-settled').firstChild).toBe(settledNode); // never rebuilt
    const whole = document.createElement('div');
    whole.innerHTML = renderMarkdown(text);
    expect(el.textContent).toBe(whole.textContent);
    expect(el.querySelectorAll('li').length).toBe(whole.querySelectorAll('li').length);
    // A retracted text starts again.
    r.update('new');
    expect(el.textContent.trim()).toBe('new');
  });
});

describe('what a patch of the streaming reply touches', () => {
  const changes = (el, step) => {
    const observer = new MutationObserver(() => {});
    observer.observe(el, { childList: true, subtree: true, characterData: true, attributes: true });
    step();
    const records = observer.takeRecords();
    observer.disconnect();
    return {
      texts: records.filter((r) => r.type === 'characterData').length,
      added: records.flatMap((r) => [...r.addedNodes].map((n) => n.nodeName)),
      removed: records.flatMap((r) => [...r.removedNodes].map((n) => n.nodeName)),
      attributes: records.filter((r) => r.type === 'attributes').length,
    };
  };

  it.each([
    ['a sentence growing word by word', 'Here is what', [' I', ' found', ' for you'], { texts: 1, added: [], removed: [], attributes: 0 }],
    ['a word growing inside bold text', 'so **bo', ['l', 'd'], { texts: 1, added: [], removed: [], attributes: 0 }],
    ['code growing by lines', '```js\nconst a = 1;', ['\nconst b = 2;', '\nconst c = 3;'], { texts: 1, added: [], removed: [], attributes: 0 }],
    ['bold text closing', 'so **bo', ['ld** and'], { texts: 1, added: ['STRONG', '#text'], removed: [], attributes: 0 }],
  ])('%s: each piece changes only what it adds', (_what, start, pieces, expected) => {
    const el = document.createElement('div');
    const r = createStreamingMarkdown(el);
    let text = start;
    r.append(start);
    r.update(text);
    for (const piece of pieces) {
      text += piece;
      expect(changes(el, () => {
        r.append(piece);
        r.update(text);
      })).toEqual(expected);
    }
  });
});

describe('the cut scanner on a growing text', () => {
  it('finds the same cuts fed piece by piece as at once', () => {
    const text = Object.values(SAMPLES).join('\n\n');
    const whole = blockCuts(text);
    for (const step of [1, 3, 20]) {
      const scanner = createCutScanner();
      const found = [];
      for (let n = step; n < text.length + step; n += step) found.push(...scanner.feed(text.slice(0, n)));
      expect(found).toEqual(whole);
    }
  });
});
