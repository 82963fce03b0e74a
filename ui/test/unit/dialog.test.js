import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { closeTopDialog, openDialogs, startDialogs, stopDialogs, sync } from '../../app/core/dialog.js';
import { escapeKey } from '../../app/shell/escape.js';
import { register, resetRegistryForTests } from '../../app/core/registry.js';

const settle = () => new Promise((resolve) => setTimeout(resolve, 0));

function add(markup) {
  const holder = document.createElement('div');
  holder.innerHTML = markup.trim();
  const el = holder.firstElementChild;
  document.body.appendChild(el);
  return el;
}

// Shift+Tab as WebKitGTK reports it: no key name, only the code.
function pressTab(shift = false) {
  const key = shift ? { key: 'Unidentified', code: 'Tab' } : { key: 'Tab', code: 'Tab' };
  const e = new KeyboardEvent('keydown', { ...key, shiftKey: shift, bubbles: true, cancelable: true });
  document.activeElement.dispatchEvent(e);
  return e;
}

function pressEscape() {
  const e = new KeyboardEvent('keydown', { key: 'Escape', bubbles: true, cancelable: true });
  return escapeKey.handle(e, { mod: false });
}

const shared = (title, body) => `<div class="quick-overlay hidden"><div class="quick-overlay-panel">
  <div class="quick-overlay-header"><span class="quick-overlay-title">${title}</span><button class="quick-overlay-close" type="button">✕</button></div>
  <div class="quick-overlay-body">${body}</div></div></div>`;

beforeEach(() => {
  document.body.innerHTML = '<button id="opener" type="button">Open</button><button id="other" type="button">Other</button>';
  startDialogs();
});

afterEach(() => {
  stopDialogs();
  resetRegistryForTests();
  document.body.innerHTML = '';
});

describe('a dialog that opens', () => {
  it.each([
    ['the shared frame: its panel, named by its title', shared('Public link', '<input id="f">'),
      (frame) => frame.querySelector('.quick-overlay-panel'), 'dialog', 'Public link'],
    ['a feature box marked modal, named by its heading', '<div class="x-overlay"><div class="x-modal" role="dialog" aria-modal="true"><h3>Edit project</h3><button type="button">Save</button></div></div>',
      (frame) => frame.querySelector('.x-modal'), 'dialog', 'Edit project'],
    ['a confirmation keeps its alertdialog role', '<div class="x-overlay"><div class="x-confirm" role="alertdialog" aria-modal="true"><h3 class="x-confirm-title">Delete?</h3><button type="button">Cancel</button></div></div>',
      (frame) => frame.querySelector('.x-confirm'), 'alertdialog', 'Delete?'],
  ])('%s', async (_name, markup, boxOf, role, name) => {
    const frame = add(markup);
    frame.classList.remove('hidden');
    await settle();
    const box = boxOf(frame);
    expect(openDialogs()).toEqual([box]);
    expect(box.getAttribute('role')).toBe(role);
    expect(box.getAttribute('aria-modal')).toBe('true');
    expect(document.getElementById(box.getAttribute('aria-labelledby'))?.textContent).toBe(name);
  });

  it('keeps a name the feature gave', async () => {
    const frame = add('<div role="dialog" aria-modal="true" aria-label="Choose a chat icon"><h3>Choose an icon</h3></div>');
    await settle();
    expect(frame.getAttribute('aria-label')).toBe('Choose a chat icon');
    expect(frame.hasAttribute('aria-labelledby')).toBe(false);
  });

  it.each([
    ['its first field', '<button type="button" id="b">Go</button><input id="f" type="text">', 'f'],
    ['else its first button other than the ✕', '<p>Sure?</p><button type="button" id="b">Cancel</button><button type="button">OK</button>', 'b'],
    ['skipping what is disabled or hidden', '<input id="d" disabled><input id="h" style="display:none"><textarea id="t"></textarea>', 't'],
  ])('takes focus to %s', async (_name, body, id) => {
    document.getElementById('opener').focus();
    add(shared('T', body)).classList.remove('hidden');
    await settle();
    expect(document.activeElement.id).toBe(id);
  });

  it('leaves focus where the feature put it, and the box takes it when nothing else can', async () => {
    const frame = add(shared('T', '<input id="a"><input id="b">'));
    frame.classList.remove('hidden');
    document.getElementById('b').focus();
    await settle();
    expect(document.activeElement.id).toBe('b');

    const empty = add('<div role="dialog" aria-modal="true"><p>Loading…</p></div>');
    await settle();
    expect(document.activeElement).toBe(empty);
  });
});

describe('while a dialog is open', () => {
  it('Tab and Shift+Tab go round inside the topmost one', async () => {
    add(shared('T', '<input id="a"><button type="button" id="b">B</button>')).classList.remove('hidden');
    await settle();
    const close = document.querySelector('.quick-overlay-close');
    expect(document.activeElement.id).toBe('a');
    document.getElementById('b').focus();
    expect(pressTab().defaultPrevented).toBe(true);
    expect(document.activeElement).toBe(close); // from the last back to the first (the ✕ comes first)
    expect(pressTab(true).defaultPrevented).toBe(true);
    expect(document.activeElement.id).toBe('b');
    document.getElementById('a').focus();
    expect(pressTab().defaultPrevented).toBe(false); // in the middle the browser moves on
    document.getElementById('other').focus(); // focus left behind on the page comes back in
    pressTab();
    expect(document.activeElement).toBe(close);
  });
});

// Opens a layer from the focused opener (`show` gives what `close` is
// handed), closes it, and checks the focus went in and came back.
async function focusComesBack(show, close) {
  document.getElementById('opener').focus();
  const target = show();
  await settle();
  expect(document.activeElement.id).toBe('a');
  close(target);
  await settle();
  expect(openDialogs()).toEqual([]);
  expect(document.activeElement.id).toBe('opener');
}

describe('a dialog that closes', () => {
  it.each([
    ['hidden again', (frame) => frame.classList.add('hidden')],
    ['hidden by its display style', (frame) => { frame.style.display = 'none'; }],
    ['removed', (frame) => frame.remove()],
  ])('gives focus back to what opened it when %s', (_name, close) => focusComesBack(() => {
    const frame = add(shared('T', '<input id="a">'));
    frame.classList.remove('hidden');
    return frame;
  }, close));

  // A layer inside a panel (the chat's live-share pop-over): the page is not
  // watched for removed nodes, so the line above an open layer is.
  it.each([
    ['its panel is drawn over', (doc) => { doc.getElementById('panel').innerHTML = '<p>Another panel</p>'; }],
    ['its panel is removed', (doc) => doc.getElementById('panel').remove()],
    ['it is redrawn away inside its panel', (doc) => { doc.querySelector('.holder').innerHTML = ''; }],
  ])('gives focus back when a layer inside a panel goes because %s', (_name, close) => focusComesBack(() => {
    const panel = add('<main id="panel"><section><div class="holder"></div></section></main>');
    panel.querySelector('.holder').innerHTML = shared('Live share', '<input id="a">');
    panel.querySelector('.quick-overlay').classList.remove('hidden');
    return document;
  }, close));

  it('watches no more of the page for removed nodes than its open layers and the body', async () => {
    const watched = [];
    const observe = MutationObserver.prototype.observe;
    MutationObserver.prototype.observe = function (target, options) {
      if (options.childList) watched.push([target, !!options.subtree]);
      return observe.call(this, target, options);
    };
    try {
      stopDialogs();
      startDialogs();
      const frame = add(shared('T', '<input id="a">'));
      frame.classList.remove('hidden');
      await settle();
      const deep = watched.filter(([, subtree]) => subtree).map(([target]) => target);
      expect(deep.every((target) => target === frame)).toBe(true);
      expect(watched.some(([target, subtree]) => target === document.body && !subtree)).toBe(true);
    } finally {
      MutationObserver.prototype.observe = observe;
    }
  });

  it('a dialog opened from another gives focus back inside the first', async () => {
    const outer = add(shared('Outer', '<button type="button" id="ask">Delete</button>'));
    outer.classList.remove('hidden');
    await settle();
    document.getElementById('ask').focus();
    const inner = add('<div class="x" role="alertdialog" aria-modal="true"><h3>Sure?</h3><button type="button" id="no">Cancel</button></div>');
    await settle();
    expect(document.activeElement.id).toBe('no');
    inner.remove();
    await settle();
    expect(document.activeElement.id).toBe('ask');
  });

  it('when the opener went with its menu, focus goes to what had it before', async () => {
    const menu = add('<div class="menu"><button type="button" id="item">Share</button></div>');
    document.getElementById('opener').focus();
    document.getElementById('item').focus();
    const frame = add(shared('Share', '<input id="a">'));
    frame.classList.remove('hidden');
    menu.remove();
    await settle();
    frame.remove();
    await settle();
    expect(document.activeElement.id).toBe('opener');
  });

  it('does not take focus from where the close put it on purpose', async () => {
    document.getElementById('opener').focus();
    const frame = add(shared('T', '<input id="a">'));
    frame.classList.remove('hidden');
    await settle();
    frame.remove();
    document.getElementById('other').focus();
    await settle();
    expect(document.activeElement.id).toBe('other');
  });
});

describe('Escape', () => {
  it('presses the topmost dialog\'s own close control, and only that one', async () => {
    const pressed = [];
    const lower = add(shared('Lower', '<input>'));
    lower.querySelector('.quick-overlay-close').addEventListener('click', () => { pressed.push('lower'); lower.classList.add('hidden'); });
    lower.classList.remove('hidden');
    await settle();
    const upper = add('<div class="x-confirm" role="alertdialog" aria-modal="true"><h3>Sure?</h3><button type="button" data-confirm-answer="no">Cancel</button><button type="button">OK</button></div>');
    upper.querySelector('[data-confirm-answer="no"]').addEventListener('click', () => { pressed.push('upper'); upper.remove(); });
    await settle();
    expect(pressEscape()).toBe(true);
    expect(pressed).toEqual(['upper']);
    expect(openDialogs()).toEqual([lower.querySelector('.quick-overlay-panel')]);
    expect(pressEscape()).toBe(true);
    expect(pressed).toEqual(['upper', 'lower']);
    expect(pressEscape()).toBe(false);
  });

  it('leaves a key a field\'s own list already took', async () => {
    const frame = add(shared('T', '<input>'));
    frame.classList.remove('hidden');
    await settle();
    const e = new KeyboardEvent('keydown', { key: 'Escape', bubbles: true, cancelable: true });
    e.preventDefault();
    expect(escapeKey.handle(e, { mod: false })).toBe(false);
    expect(openDialogs()).toHaveLength(1);
  });

  it('without a close control, presses the backdrop, where the question reads "not now"', async () => {
    const frame = add('<div class="x-overlay"><div role="alertdialog" aria-modal="true"><h3>Discard unsaved changes?</h3><button type="button">Keep editing</button><button type="button">Discard</button></div></div>');
    const answers = [];
    frame.addEventListener('click', (e) => {
      if (e.target === frame) { answers.push('keep'); frame.remove(); }
    });
    await settle();
    expect(pressEscape()).toBe(true);
    expect(answers).toEqual(['keep']);

    // With neither, the feature decides.
    add('<div role="dialog" aria-modal="true"><h3>Inbox ready</h3><button type="button">Got it</button></div>');
    await settle();
    expect(closeTopDialog()).toBe(false);
  });

  it('closes an open menu before the dialog beneath it, and a menu beneath a dialog waits', async () => {
    const page = add('<div id="page-menu"></div>');
    const state = { page: true, inDialog: false };
    register({
      name: 'menus',
      closers: [
        { inside: () => false, close: () => { state.page = false; }, open: () => (state.page ? page : null) },
        { inside: () => false, close: () => { state.inDialog = false; }, open: () => (state.inDialog ? document.getElementById('dlg-menu') : null) },
      ],
    });
    const frame = add(shared('T', '<button type="button" id="trigger">Model</button><div id="dlg-menu"><button type="button" id="choice">A</button></div>'));
    let closed = 0;
    frame.querySelector('.quick-overlay-close').addEventListener('click', () => { closed++; frame.classList.add('hidden'); });
    frame.classList.remove('hidden');
    await settle();
    document.getElementById('trigger').focus();
    state.inDialog = true;
    document.getElementById('choice').focus();
    document.getElementById('dlg-menu').style.display = 'none'; // what the menu's close does
    expect(pressEscape()).toBe(true);
    expect(state).toEqual({ page: true, inDialog: false });
    expect(closed).toBe(0);
    expect(document.activeElement.id).toBe('trigger'); // focus left the closed menu for its trigger
    expect(pressEscape()).toBe(true);
    expect(closed).toBe(1);
    sync();
    expect(pressEscape()).toBe(true); // now the page's menu
    expect(state.page).toBe(false);
  });

  it('closes a menu opened from a pop-over dialog before the pop-over', async () => {
    const pop = add('<div id="pop" role="dialog" aria-modal="true" aria-label="Live share"><button type="button" id="dd">Expires</button><button type="button" aria-label="Close">x</button></div>');
    const menu = add('<div id="dd-menu"><button type="button" id="never">Never</button></div>');
    const state = { pop: true, menu: true };
    register({
      name: 'pops',
      closers: [
        { inside: () => false, close: () => { state.pop = false; }, open: () => (state.pop ? pop : null) },
        { inside: () => false, close: () => { state.menu = false; }, open: () => (state.menu ? menu : null) },
      ],
    });
    await settle();
    document.getElementById('never').focus();
    expect(pressEscape()).toBe(true);
    expect(state).toEqual({ pop: true, menu: false });
  });
});

describe('a dialog that redraws itself', () => {
  it('is named by its new title, and keeps the focus when the control that had it went', async () => {
    const frame = add('<div class="x-overlay"><div class="x-modal" role="dialog" aria-modal="true"><h3>Runbook Templates</h3><button type="button" id="pick">Use</button></div></div>');
    const box = frame.firstElementChild;
    await settle();
    expect(document.activeElement.id).toBe('pick');
    box.innerHTML = '<h3>Use Template: Triage</h3><input id="name"><button type="button">Create</button>';
    await settle();
    expect(document.getElementById(box.getAttribute('aria-labelledby'))?.textContent).toBe('Use Template: Triage');
    expect(document.activeElement.id).toBe('name');
  });
});
