// A feature's style sheet added to the document once, under a known id, the
// first time the feature shows something.
export function injectStyle(id, cssText) {
  if (document.getElementById(id)) return;
  const style = document.createElement('style');
  style.id = id;
  style.textContent = cssText;
  document.head.appendChild(style);
}
