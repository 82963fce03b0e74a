// The page's one-second ticker: features hang their periodic work on it.
import { runHooks } from '../core/registry.js';

export function tick(now = Date.now()) {
  runHooks('tick', now);
}

export function startTicker() {
  return setInterval(() => tick(), 1000);
}
