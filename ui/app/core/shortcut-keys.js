// Key names as the user's platform writes them. The help texts are written
// with the Mac's symbols; elsewhere the same keys read "Ctrl+…", "Shift+…".
import { pageState } from './state.js';

export const isMacPlatform = (platform = pageState.appInfo?.platform) => platform === 'macos';

export function platformKeys(text, platform = pageState.appInfo?.platform) {
  const s = String(text ?? '');
  if (isMacPlatform(platform)) return s;
  return s.replaceAll('⌘', 'Ctrl+').replaceAll('⇧', 'Shift+');
}
