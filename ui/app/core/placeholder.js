// A feature that is not built yet: it owns its names (so the contract test
// knows whose they are) and does nothing when they are called. Each
// feature's index.js replaces this with its real registration.
import { register } from './registry.js';

export function registerPlaceholder(name, { handlers = [], events = [] } = {}) {
  const noop = () => undefined;
  return register({
    name,
    handlers: Object.fromEntries(handlers.map((h) => [h, noop])),
    events: Object.fromEntries(events.map((e) => [e, noop])),
  });
}
