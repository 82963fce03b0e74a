// Opening addresses outside the page, in the default browser.
import { openUrl } from '../bridge.js';
import { isSafeExternalUrl } from './text.js';

// Opens a web or mail address in the default application; any other kind of
// address is refused, and a failure to open is ignored.
export function openExternalUrl(url) {
  if (!isSafeExternalUrl(url)) {
    console.warn('[BF] Refusing to open a non-web address');
    return;
  }
  try {
    const pending = openUrl(String(url).trim());
    if (pending && typeof pending.catch === 'function') pending.catch(() => {});
  } catch {
    /* ignored */
  }
}
