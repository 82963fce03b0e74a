// What runs while signed in: the features' services, started in their fixed
// order after a sign-in or a restored session and stopped, in reverse, when
// the sign-in screen is shown. The features own the work; this module only
// sequences it.
import { services } from '../core/registry.js';

let running = [];

function quietly(step, what) {
  try {
    const out = step();
    if (out && typeof out.catch === 'function') out.catch((e) => console.error(`[BF] service ${what} failed:`, e));
  } catch (e) {
    console.error(`[BF] service ${what} failed:`, e);
  }
}

// ctx: {fresh: a sign-in just completed, restored: a stored session was used}.
export function startSignedInServices(ctx = {}) {
  for (const service of services()) {
    if (typeof service.start !== 'function') continue;
    running.push(service); // a start that fails may have begun something: it is stopped too
    quietly(() => service.start(ctx), 'start');
  }
}

// Stops the started services, last started first; a second call (sign-out
// then the sign-in screen) finds nothing left to stop.
export function stopSignedInServices() {
  const started = running;
  running = [];
  for (const service of started.reverse()) {
    if (typeof service.stop === 'function') quietly(() => service.stop(), 'stop');
  }
}
