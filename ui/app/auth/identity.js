// What the page tells the service about this installation.
import { pageState } from '../core/state.js';

export function servicePlatform() {
  return pageState.appInfo?.platform || 'desktop';
}

export function deviceName() {
  return `Desktop ${pageState.appInfo?.platform || ''}`.trim();
}
