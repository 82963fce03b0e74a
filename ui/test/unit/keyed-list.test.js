import { describe, expect, it } from 'vitest';
import { patchKeyed, patchMarkup, setMarkup } from '../../app/core/keyed-list.js';

const row = (id, text = id) => ({ key: id, html: `<div class="r">${text}</div>` });

describe('keyed lists', () => {
  it('keep unchanged rows, replace changed ones in place and move only what moved', () => {
    const box = document.createElement('div');
    patchKeyed(box, ['a', 'b', 'c', 'd'].map((k) => row(k)));
    const [a, b, c, d] = box.children;
    patchKeyed(box, [row('e'), row('a'), row('b', 'B!'), row('c'), row('d')]);
    const after = [...box.children];
    expect(after.map((e) => e.textContent)).toEqual(['e', 'a', 'B!', 'c', 'd']);
    expect([after[1], after[3], after[4]]).toEqual([a, c, d]);
    expect(after[2]).not.toBe(b);
    patchKeyed(box, [row('d'), row('c')]);
    expect([...box.children]).toEqual([d, c]);
    expect(box.children[0].getAttribute('data-key')).toBe('d');
  });

  it('drop children they did not write, and a region written again after a patch is rewritten', () => {
    const box = document.createElement('div');
    setMarkup(box, '<p class="empty">none</p>');
    patchKeyed(box, [row('x')]);
    expect(box.querySelector('.empty')).toBeNull();
    expect(setMarkup(box, '<p class="empty">none</p>')).toBe(true);
    expect(setMarkup(box, '<p class="empty">none</p>')).toBe(false);
    expect(box.textContent).toBe('none');
  });
});

describe('patching markup node by node', () => {
  // [what, markup before, markup after, nodes (by path of child indexes) that must be the same objects]
  it.each([
    ['a text that grew', '<p>Hello</p>', '<p>Hello, world</p>', [[0], [0, 0]]],
    ['a new block after the last', '<p>One</p>', '<p>One</p><ul><li>two</li></ul>', [[0], [0, 0]]],
    ['a block that became another kind', '<p>| a |</p>', '<table><tbody><tr><td>a</td></tr></tbody></table>', []],
    ['inline markup closing', '<p>so **bold</p>', '<p>so <strong>bold</strong></p>', [[0]]],
    ['inline markup opening again', '<p>so <strong>bold</strong></p>', '<p>so **bold</p>', [[0], [0, 0]]],
    ['attributes added, changed and removed', '<p><a href="https://a.test" title="t">x</a></p>', '<p><a href="https://b.test" rel="noopener">x</a></p>', [[0], [0, 0], [0, 0, 0]]],
    ['fewer children', '<p>a</p><p>b</p><p>c</p>', '<p>a</p>', [[0], [0, 0]]],
    ['nothing left', '<p>a</p>', '', []],
    ['a comment and text side by side', '<!--x-->a', '<!--y-->ab', [[0], [1]]],
  ])('%s', (_what, before, after, kept) => {
    const el = document.createElement('div');
    el.innerHTML = before;
    const at = (path) => path.reduce((node, i) => node.childNodes[i], el);
    const held = kept.map(at);
    expect(patchMarkup(el, after)).toBe(true);
    const fresh = document.createElement('div');
    fresh.innerHTML = after;
    expect(el.innerHTML).toBe(fresh.innerHTML);
    kept.forEach((path, i) => expect(at(path)).toBe(held[i]));
    expect(patchMarkup(el, after)).toBe(false); // the same markup again writes nothing
  });

  it('puts what it adds in the element\'s own document', () => {
    const el = document.createElement('div');
    document.body.appendChild(el);
    patchMarkup(el, '<p>a <em>b</em></p>');
    expect(el.querySelector('em').ownerDocument).toBe(document);
    el.remove();
  });
});
