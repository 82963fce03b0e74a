// The page's feature registry. The shell, start-up and the page-wide keys
// call into features (chat, tasks, files, ...) by name; each feature
// registers its entry points here when its module is loaded. A feature
// that is not part of this build simply has no entry: calling it does
// nothing and yields undefined.

const entries = new Map();

export function registerFeature(name, fn) {
  if (typeof fn !== 'function') throw new TypeError(`feature ${name} needs a function`);
  entries.set(name, fn);
}

export function registerFeatures(table) {
  for (const [name, fn] of Object.entries(table)) registerFeature(name, fn);
}

export function hasFeature(name) {
  return entries.has(name);
}

// Calls a feature entry; undefined when it is not registered. Failures are
// the caller's to handle.
export function callFeature(name, ...args) {
  const fn = entries.get(name);
  return fn ? fn(...args) : undefined;
}

// Calls a feature entry and swallows any failure, synchronous or not.
export function callFeatureQuietly(name, ...args) {
  try {
    const out = callFeature(name, ...args);
    if (out && typeof out.then === 'function') return out.catch(() => undefined);
    return out;
  } catch {
    return undefined;
  }
}
