// Reaching another feature's entry point by its handler name. The handler
// table is what inline markup calls and what features offer each other, so
// a feature reaches another without importing it, and an entry that is not
// part of this build is simply skipped (logged, answered with undefined).
import { handlers } from './registry.js';

export function hasEntry(name) {
  return handlers().has(name);
}

export function callEntry(name, ...args) {
  const fn = handlers().get(name);
  if (!fn) {
    console.warn(`[BF] ${name} is not available`);
    return undefined;
  }
  return fn(...args);
}
