// The native events the page follows: one listener per event name, handing
// the payload to the feature that owns the event. Subscribed once, never
// removed; events registered later are subscribed as they come.
import { listen } from '../bridge.js';
import { eventHandler, onEventAdded } from '../core/registry.js';

const subscribed = new Set();

function subscribe(name) {
  if (subscribed.has(name)) return;
  subscribed.add(name);
  listen(name, ({ payload }) => {
    const handler = eventHandler(name);
    if (!handler) return;
    try {
      const out = handler(payload);
      if (out && typeof out.catch === 'function') out.catch((e) => console.error(`[BF] ${name} handler failed:`, e));
    } catch (e) {
      console.error(`[BF] ${name} handler failed:`, e);
    }
  }).catch((e) => console.error(`[BF] ${name} listener registration failed:`, e));
}

export function subscribeToNativeEvents() {
  onEventAdded(subscribe);
}
