// Writing text to the clipboard: the asynchronous clipboard where the page
// may use it, else a hidden text area and the copy command. Resolves true
// when the text reached the clipboard, so callers never report a failed
// copy as done.
function copyWithTextArea(text) {
  const area = document.createElement('textarea');
  area.value = text;
  area.setAttribute('readonly', '');
  area.style.position = 'fixed';
  area.style.top = '-1000px';
  area.style.opacity = '0';
  document.body.appendChild(area);
  try {
    area.select();
    return document.execCommand('copy') === true;
  } catch {
    return false;
  } finally {
    area.remove();
  }
}

export async function copyToClipboard(text) {
  const value = String(text ?? '');
  const clipboard = globalThis.navigator?.clipboard;
  if (clipboard && typeof clipboard.writeText === 'function' && globalThis.isSecureContext) {
    try {
      await clipboard.writeText(value);
      return true;
    } catch {
      /* try the other way */
    }
  }
  return copyWithTextArea(value);
}
