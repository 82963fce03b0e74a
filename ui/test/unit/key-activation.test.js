import { afterEach, describe, expect, it } from 'vitest';
import { activatesOn, onActivationKey } from '../../app/core/key-activation.js';

function element(html) {
  document.body.innerHTML = html;
  return document.body.firstElementChild;
}

function press(el, key, init = {}) {
  const e = new KeyboardEvent('keydown', { key, bubbles: true, cancelable: true, ...init });
  Object.defineProperty(e, 'target', { value: el });
  onActivationKey(e);
  return e;
}

afterEach(() => { document.body.innerHTML = ''; });

describe('keyboard activation of plain elements', () => {
  it.each([
    ['<div role="button" tabindex="0"></div>', 'Enter', true],
    ['<div role="button" tabindex="0"></div>', ' ', true],
    ['<div role="link" tabindex="0"></div>', 'Enter', true],
    ['<div role="link" tabindex="0"></div>', ' ', false],
    ['<div role="menuitem" tabindex="0"></div>', ' ', true],
    ['<span role="button" tabindex="0" aria-disabled="true"></span>', 'Enter', false],
    ['<div tabindex="0"></div>', 'Enter', false],
    ['<div role="region" tabindex="0"></div>', 'Enter', false],
    // Native controls and real links already act on their own keys.
    ['<button type="button"></button>', 'Enter', false],
    ['<a href="#x" role="button"></a>', 'Enter', false],
    ['<a role="button" tabindex="0"></a>', ' ', true],
    ['<input role="combobox">', 'Enter', false],
    ['<div role="button" contenteditable="true"></div>', 'Enter', false],
  ])('%s on %j: %s', (html, key, expected) => {
    expect(activatesOn(element(html), key)).toBe(expected);
  });

  it('clicks the element once and keeps the key from the page', () => {
    const el = element('<div role="link" tabindex="0"></div>');
    let clicks = 0;
    el.addEventListener('click', () => { clicks += 1; });
    const e = press(el, 'Enter');
    expect(clicks).toBe(1);
    expect(e.defaultPrevented).toBe(true);
  });

  it('leaves modified, repeated and already handled keys alone', () => {
    const el = element('<div role="button" tabindex="0"></div>');
    let clicks = 0;
    el.addEventListener('click', () => { clicks += 1; });
    press(el, 'Enter', { ctrlKey: true });
    press(el, 'Enter', { repeat: true });
    const handled = new KeyboardEvent('keydown', { key: 'Enter', cancelable: true });
    handled.preventDefault();
    Object.defineProperty(handled, 'target', { value: el });
    onActivationKey(handled);
    expect(clicks).toBe(0);
  });

  it('acts on the focused element, not on a control around it', () => {
    const outer = element('<div role="link" tabindex="0"><input id="inner"></div>');
    let clicks = 0;
    outer.addEventListener('click', () => { clicks += 1; });
    press(document.getElementById('inner'), 'Enter');
    expect(clicks).toBe(0);
  });
});
