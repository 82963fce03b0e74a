// Modal dialogs, one behaviour for all of them. A modal layer is either the
// page's shared overlay frame (`.quick-overlay`, its panel is the dialog) or
// any element marked aria-modal="true". Features only show, hide, add or
// remove their layers; this module notices, and while a layer is open:
//   - its dialog box has a role (dialog, or alertdialog where the feature says
//     so), aria-modal and a name taken from its title;
//   - focus moves into it (its first field, else its first button) unless the
//     feature already put it there;
//   - Tab and Shift+Tab go round inside the topmost one;
//   - once it is gone, focus goes back to what had it before it opened.
// Escape closes the topmost layer by pressing its own close control (or, for
// a question that has none, its backdrop), so whatever that control asks
// first (unsaved edits) is asked too.

const FRAMES = '.quick-overlay, [aria-modal="true"]';

// A layer's close control, in the order tried: a ✕ of the shared frame, the
// close markers features use, a control named Close, then a confirmation's
// Cancel.
const CLOSE_CONTROLS = [
  '.quick-overlay-header .quick-overlay-close',
  '[data-close]', '[data-qc-close]', '[data-pjt-close]',
  'button[aria-label="Close"]', 'button[title="Close"]', 'button[title^="Close ("]', 'button[title^="Dismiss"]',
  '[data-confirm-answer="no"]', '[data-answer="cancel"]',
];

const FOCUSABLE = 'a[href], button, input, select, textarea, summary, [tabindex], [contenteditable=""], [contenteditable="true"]';
const FIELDS = 'input:not([type="button"]):not([type="submit"]):not([type="reset"]):not([type="hidden"]), select, textarea, [contenteditable=""], [contenteditable="true"]';

const HISTORY_SIZE = 20;

let open = []; // [{frame, box, opener}] in the order they opened, topmost last
let history = []; // elements that had focus, newest last
let observer = null;
let titleSeq = 0;
const namedHere = new WeakSet(); // boxes whose name this module chose

// ---- what is shown ----

function hiddenBy(el) {
  return el.hidden || el.classList.contains('hidden') || el.style.display === 'none' || el.style.visibility === 'hidden';
}

export function isShown(el) {
  if (!el || !el.isConnected) return false;
  for (let node = el; node && node.nodeType === 1; node = node.parentElement) if (hiddenBy(node)) return false;
  // Styles hide things too (a class that sets display: none).
  return typeof el.checkVisibility === 'function' ? el.checkVisibility({ visibilityProperty: true }) : true;
}

// The element that is the dialog within a frame: the frame itself when it
// carries the role or aria-modal, else the shared frame's panel, else the
// first element marked as a dialog inside it.
export function dialogBox(frame) {
  if (frame.matches('[aria-modal="true"], [role="dialog"], [role="alertdialog"]')) return frame;
  const inner = [...frame.children].find((c) => c.matches('.quick-overlay-panel, [role="dialog"], [role="alertdialog"], [aria-modal="true"]'));
  return inner || frame;
}

// The layer a box sits in: the shared frame around it, else the backdrop
// the feature laid on the page for it (the box's parent, a child of the
// page's body), else the box itself.
function frameOf(el) {
  const outer = el.parentElement?.closest('.quick-overlay');
  if (outer && dialogBox(outer) === el) return outer;
  const parent = el.parentElement;
  return parent && parent.parentElement === document.body ? parent : el;
}

function shownFrames(root) {
  const frames = new Set();
  for (const el of root.querySelectorAll(FRAMES)) if (isShown(el)) frames.add(frameOf(el));
  return [...frames];
}

// ---- naming ----

function titleOf(box) {
  return box.querySelector('.quick-overlay-title, h1, h2, h3, h4, [class$="-title"], [class*="-title "]');
}

// Gives the box what a screen reader needs to announce it. A role or name the
// feature gave is kept; a name chosen here follows the title when the
// feature redraws the box (a dialog that moves on to its next step).
export function prepareDialog(box) {
  if (!box.hasAttribute('role')) box.setAttribute('role', 'dialog');
  box.setAttribute('aria-modal', 'true');
  const current = box.getAttribute('aria-labelledby');
  if (namedHere.has(box)) {
    const label = current && document.getElementById(current);
    if (label && box.contains(label)) return;
  } else if (box.hasAttribute('aria-label') || current) return;
  const title = titleOf(box);
  if (!title || !title.textContent.trim()) {
    box.removeAttribute('aria-labelledby');
    return;
  }
  if (!title.id) title.id = `dialog-title-${++titleSeq}`;
  box.setAttribute('aria-labelledby', title.id);
  namedHere.add(box);
}

// ---- focus ----

function focusable(el) {
  if (el.disabled || el.getAttribute('tabindex') === '-1' || el.closest('[inert]')) return false;
  if (el.tagName === 'INPUT' && el.type === 'hidden') return false;
  return isShown(el);
}

export function tabbables(box) {
  return [...box.querySelectorAll(FOCUSABLE)].filter(focusable);
}

function closeControl(box) {
  for (const selector of CLOSE_CONTROLS) {
    const control = [...box.querySelectorAll(selector)].find((c) => !c.disabled && isShown(c) && ownedBy(c, box));
    if (control) return control;
  }
  return null;
}

// A control belongs to the box unless a dialog nested inside the box holds it.
function ownedBy(el, box) {
  const holder = el.parentElement?.closest('[role="dialog"], [role="alertdialog"], [aria-modal="true"]');
  return !holder || holder === box || !box.contains(holder);
}

// The first field, else the first button that is not the close control,
// else whatever can take focus.
export function firstFocus(box) {
  const all = tabbables(box);
  const field = all.find((el) => el.matches(FIELDS));
  if (field) return field;
  const close = closeControl(box);
  return all.find((el) => el !== close && el.tagName === 'BUTTON') || all[0] || null;
}

function focusInto(box) {
  const target = firstFocus(box);
  if (target) {
    target.focus({ preventScroll: true });
    return;
  }
  // Nothing to focus: the box itself takes focus so Tab does not reach the page.
  if (!box.hasAttribute('tabindex')) box.setAttribute('tabindex', '-1');
  box.focus({ preventScroll: true });
}

function nothingFocused() {
  const active = document.activeElement;
  return !active || active === document.body || active === document.documentElement || !isShown(active);
}

// What had focus before the layer took it: the newest element that is not
// inside the layer.
function openerFor(frame) {
  for (let i = history.length - 1; i >= 0; i--) {
    const el = history[i];
    if (el.isConnected && !frame.contains(el)) return el;
  }
  return null;
}

// Where focus may go back to: somewhere Tab could reach now, so inside the
// topmost open layer when there is one.
function usable(el) {
  if (!el || !el.isConnected || el.disabled || !isShown(el)) return false;
  return !open.length || open[open.length - 1].frame.contains(el);
}

// Focus back to the opener; when it is gone (a menu item that closed with its
// menu), to the newest element before it that is still there.
function giveBack(layer) {
  if (!nothingFocused() && !layer.frame.contains(document.activeElement)) return;
  const candidates = [layer.opener, ...history.slice().reverse()];
  const target = candidates.find(usable);
  target?.focus({ preventScroll: true });
}

// After a menu or pop-over closed: focus that was inside it goes back to the
// newest element still shown (its trigger).
export function restoreFocus() {
  if (!nothingFocused()) return;
  [...history].reverse().find(usable)?.focus({ preventScroll: true });
}

// ---- the open layers ----

export function sync(root = document) {
  const frames = shownFrames(root);
  const closed = open.filter((layer) => !frames.includes(layer.frame));
  open = open.filter((layer) => frames.includes(layer.frame));
  for (const layer of open) prepareDialog(layer.box);
  for (const layer of closed.reverse()) giveBack(layer);
  for (const frame of frames) {
    if (open.some((layer) => layer.frame === frame)) continue;
    const box = dialogBox(frame);
    prepareDialog(box);
    open.push({ frame, box, opener: openerFor(frame) });
    if (!box.contains(document.activeElement)) focusInto(box);
  }
  // The topmost dialog redrew the control that had the focus: the focus
  // stays in the dialog instead of falling to the page.
  const top = open[open.length - 1];
  const last = history[history.length - 1];
  if (top && last && !last.isConnected && nothingFocused() && !closed.length) focusInto(top.box);
  watch(root);
}

export const topDialog = () => (open.length ? open[open.length - 1].box : null);
export const openDialogs = () => open.map((layer) => layer.box);

// A press on the backdrop around the box, for a question without a close
// control: its feature reads that as "not now" (Keep editing, Cancel).
function pressBackdrop(frame) {
  for (const type of ['mousedown', 'mouseup', 'click']) {
    frame.dispatchEvent(new MouseEvent(type, { bubbles: true, cancelable: true, view: window }));
  }
}

// Presses the topmost dialog's close control, else its backdrop; false when
// nothing is open or the dialog has neither (its feature then decides).
export function closeTopDialog() {
  const layer = open[open.length - 1];
  if (!layer) return false;
  const control = closeControl(layer.box);
  if (control) control.click();
  else if (layer.frame !== layer.box && !layer.frame.hasAttribute('data-no-backdrop-close')) pressBackdrop(layer.frame);
  else return false;
  sync();
  return true;
}

// WebKitGTK reports Shift+Tab as key "Unidentified" (GTK's ISO_Left_Tab)
// with the code still "Tab".
const isTab = (e) => e.key === 'Tab' || e.code === 'Tab';

function onTab(e) {
  if (!isTab(e) || e.ctrlKey || e.metaKey || e.altKey || e.defaultPrevented) return;
  const box = topDialog();
  if (!box) return;
  const all = tabbables(box);
  if (!all.length) {
    e.preventDefault();
    return;
  }
  const at = all.indexOf(document.activeElement);
  const first = all[0];
  const last = all[all.length - 1];
  let next = null;
  if (at === -1) next = e.shiftKey ? last : first;
  else if (e.shiftKey && at === 0) next = last;
  else if (!e.shiftKey && at === all.length - 1) next = first;
  if (!next) return;
  e.preventDefault();
  next.focus();
}

function onFocusIn(e) {
  const el = e.target;
  if (!el || el.nodeType !== 1) return;
  history = history.filter((h) => h !== el && h.isConnected);
  history.push(el);
  if (history.length > HISTORY_SIZE) history.shift();
}

// What is watched. A record of removed nodes keeps them, and the whole
// subtree they head, alive until the script engine next collects, and
// nothing tells the engine how much that is: watching the whole page for
// added and removed nodes kept every panel the page had drawn over, some
// 100 KB each time. So the page is watched for the attributes that show
// and hide layers, the body for the layers features add and remove there,
// and only an open layer, with the line of elements above it, for redraws
// and removals. Re-aimed whenever the open layers change.
let watched = null; // the open frames the observer is aimed at; null before it is

function watchTargets(root) {
  const targets = [];
  for (const { frame } of open) {
    targets.push([frame, { childList: true, subtree: true }]);
    for (let node = frame.parentNode; node && node !== root.body && node !== root; node = node.parentNode) {
      targets.push([node, { childList: true }]);
    }
  }
  return targets;
}

function watch(root) {
  if (!observer) return;
  const frames = open.map((layer) => layer.frame);
  if (watched && frames.length === watched.length && frames.every((frame, i) => frame === watched[i])) return;
  // Re-aiming drops records not yet delivered; they are read first.
  const pending = observer.takeRecords();
  observer.disconnect();
  watched = frames;
  observer.observe(root.documentElement || root, { subtree: true, attributes: true, attributeFilter: ['class', 'style', 'hidden'] });
  if (root.body) observer.observe(root.body, { childList: true });
  for (const [node, options] of watchTargets(root)) observer.observe(node, options);
  if (pending.some(concernsLayers)) queueMicrotask(() => sync(root));
}

// Whether a change can open, close or redraw a layer: it touches an open
// layer, or an element that is, holds, or (added or removed) carries one.
// Everything else (a reply growing in the chat, a card moving on the board)
// is left alone, so that a busy page does not re-read every layer.
const holdsLayer = (node) => node.nodeType === 1 && (node.matches(FRAMES) || node.querySelector(FRAMES) !== null);

function concernsLayers(record) {
  const target = record.target;
  if (open.some((layer) => layer.frame.contains(target))) return true;
  if (record.type === 'attributes') return holdsLayer(target);
  for (const node of record.addedNodes) if (holdsLayer(node)) return true;
  for (const node of record.removedNodes) if (holdsLayer(node)) return true;
  return false;
}

// Starts watching the page for layers; idempotent.
export function startDialogs(root = document) {
  if (observer) return;
  root.addEventListener('focusin', onFocusIn, true);
  root.addEventListener('keydown', onTab, true);
  observer = new MutationObserver((records) => {
    if (records.some(concernsLayers)) sync(root);
  });
  sync(root);
}

// Tests only: forget everything.
export function stopDialogs(root = document) {
  observer?.disconnect();
  observer = null;
  watched = null;
  root.removeEventListener('focusin', onFocusIn, true);
  root.removeEventListener('keydown', onTab, true);
  open = [];
  history = [];
}
