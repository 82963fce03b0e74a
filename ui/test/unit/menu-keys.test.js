import { afterEach, describe, expect, it } from 'vitest';
import { nextMenuIndex, onMenuKey } from '../../app/core/menu-keys.js';

function press(el, key, init = {}) {
  const e = new KeyboardEvent('keydown', { key, bubbles: true, cancelable: true, ...init });
  Object.defineProperty(e, 'target', { value: el });
  onMenuKey(e);
  return e;
}

const focusedId = () => document.activeElement?.id || null;

afterEach(() => { document.body.innerHTML = ''; });

describe('arrow keys in a menu', () => {
  it.each([
    [3, -1, 'ArrowDown', 0], [3, 0, 'ArrowDown', 1], [3, 2, 'ArrowDown', 0],
    [3, -1, 'ArrowUp', 2], [3, 0, 'ArrowUp', 2], [3, 2, 'ArrowUp', 1],
    [3, 1, 'Home', 0], [3, 1, 'End', 2],
    [0, -1, 'ArrowDown', -1], [3, 1, 'Enter', -1],
  ])('%i items, at %i, %s: %i', (count, current, key, expected) => {
    expect(nextMenuIndex(count, current, key)).toBe(expected);
  });

  it('moves among the shown items of its own menu, not a nested one, and leaves other keys alone', () => {
    document.body.innerHTML = `
      <input id="search" data-menu-for="list">
      <div id="list" role="menu">
        <div id="a" role="menuitem" tabindex="0"><span id="star" role="button" tabindex="0"></span></div>
        <div id="gone" role="menuitem" tabindex="0" class="hidden"></div>
        <div role="group"><div id="b" role="menuitemradio" tabindex="0"></div></div>
        <div id="off" role="menuitem" tabindex="0" aria-disabled="true"></div>
        <div role="menu"><div id="inner" role="menuitem" tabindex="0"></div></div>
      </div>
      <div id="other" role="menu"><div id="x" role="menuitem" tabindex="0"></div></div>`;
    const el = (id) => document.getElementById(id);

    expect(press(el('search'), 'ArrowDown').defaultPrevented).toBe(true);
    expect(focusedId()).toBe('a');
    press(el('a'), 'ArrowDown');
    expect(focusedId()).toBe('b');
    press(el('b'), 'ArrowDown');
    expect(focusedId()).toBe('a');
    // A control inside an item moves from that item.
    press(el('star'), 'ArrowDown');
    expect(focusedId()).toBe('b');
    press(el('b'), 'Home');
    expect(focusedId()).toBe('a');
    press(el('search'), 'ArrowUp');
    expect(focusedId()).toBe('b');

    // Home and End keep their meaning in the search field; modified and
    // already handled keys are not the menu's.
    el('search').focus();
    expect(press(el('search'), 'Home').defaultPrevented).toBe(false);
    expect(press(el('a'), 'ArrowDown', { ctrlKey: true }).defaultPrevented).toBe(false);
    expect(focusedId()).toBe('search');
  });

  it('does nothing outside a menu or in a list that is not one', () => {
    document.body.innerHTML = '<input id="f" data-menu-for="l"><div id="l" role="listbox"><div role="menuitem" tabindex="0"></div></div><button id="b"></button>';
    expect(press(document.getElementById('f'), 'ArrowDown').defaultPrevented).toBe(false);
    expect(press(document.getElementById('b'), 'ArrowDown').defaultPrevented).toBe(false);
  });
});
