import { describe, expect, it } from 'vitest';
import { patchKeyed, setMarkup } from '../../app/core/keyed-list.js';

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
