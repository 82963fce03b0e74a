// Usage analytics: fire and forget; a failure never reaches the user.
import { invoke } from '../bridge.js';

export function trackEvent(eventName, properties = {}) {
  try {
    const pending = invoke('track_analytics', { eventName, properties });
    if (pending && typeof pending.catch === 'function') pending.catch(() => {});
  } catch {
    /* ignored */
  }
}
