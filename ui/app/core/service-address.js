// The service's address as the page links to it: the program's base URL,
// else the service's default address (the one the native side uses too).
import { pageState } from '../core/state.js';
import { SERVICE_WEB_ORIGIN } from './service-origin.js';

export const DEFAULT_SERVICE_URL = SERVICE_WEB_ORIGIN;

// The base URL the program reported, without trailing slashes ('' when unknown).
export function serviceBaseUrl() {
  const base = pageState.appInfo?.base_url;
  return typeof base === 'string' ? base.replace(/\/+$/, '') : '';
}

export const serviceAddress = () => serviceBaseUrl() || DEFAULT_SERVICE_URL;
