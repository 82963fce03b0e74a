// Keyboard activation for controls the markup keeps as plain elements: an
// element with tabindex and the role of a control acts on Enter (and Space
// when it is a button-like role) as it does on a click. Native buttons,
// links with an address and form fields do this by themselves.
const SPACE_ROLES = new Set(['button', 'menuitem', 'menuitemradio', 'menuitemcheckbox', 'option', 'tab', 'checkbox', 'switch', 'radio']);
const ENTER_ROLES = new Set([...SPACE_ROLES, 'link']);
const NATIVE = new Set(['BUTTON', 'INPUT', 'SELECT', 'TEXTAREA', 'SUMMARY']);

// The key that activates `el`, or null when the element handles keys itself.
export function activationRole(el) {
  if (!el || el.nodeType !== 1 || NATIVE.has(el.tagName) || el.isContentEditable) return null;
  if (el.tagName === 'A' && el.hasAttribute('href')) return null;
  const role = el.getAttribute('role');
  return role && ENTER_ROLES.has(role) ? role : null;
}

export function activatesOn(el, key) {
  const role = activationRole(el);
  if (!role || el.getAttribute('aria-disabled') === 'true') return false;
  if (key === 'Enter') return true;
  return key === ' ' && SPACE_ROLES.has(role);
}

export function onActivationKey(e) {
  if (e.defaultPrevented || e.ctrlKey || e.metaKey || e.altKey || e.repeat) return;
  if (!activatesOn(e.target, e.key)) return;
  // Space would scroll the page and Enter reach the page's own shortcuts.
  e.preventDefault();
  e.stopImmediatePropagation();
  e.target.click();
}

export function wireKeyActivation(root = document) {
  root.addEventListener('keydown', onActivationKey);
}
