// The feature registry: the one seam between the page's shell and its
// features. A feature is a folder ui/app/<feature>/ whose index.js calls
// `register` once with everything it brings; the shell asks the registry
// and never names a feature.
//
//   register({
//     name: 'tasks',
//     handlers: { tasksOpenEditor(id) {...} },       // global names for inline markup
//     panels: { tasks: { render() -> markup, load?(), leave?(to) } },
//     keys: [{ order?, handle(e, ctx) -> true when it took the key }],
//     closers: [{ inside(target) -> bool, close(), open?() -> the open menu or null }],  // menus an outside click or Escape closes
//     clicks: [(e) => {...}],                          // delegated document clicks
//     events: { 'tasks-change': (payload) => {...} },  // native events, one owner each
//     deepLinks: [{ matches(path, url) -> bool, open(url) }],  // path: the link after its scheme
//     services: [{ order, start(ctx), stop() }],       // run while signed in
//     hooks: {
//       boot(),              // once, before the session is known
//       sessionCheck(),      // awaited on a restored session; an auth failure signs out
//       signedIn(ctx),       // after sign-in or restore: ctx {fresh, restored}
//       appScreen(),         // each time the app screen is shown
//       signedOut(),         // the session ended: drop what belonged to it
//       tick(now),           // the page's one-second ticker
//       startupPanel(),      // the panel the app screen opens with (the first feature that names one)
//     },
//   });
//
// Names must be unique: a handler, panel or event claimed twice throws, so a
// clash shows at load instead of one feature silently replacing another.

const features = [];
const handlerOwners = new Map(); // handler name -> feature name
const handlerTable = new Map(); // handler name -> function
const panelTable = new Map(); // panel name -> {render, load, leave, feature}
const eventTable = new Map(); // event name -> {handler, feature}

const FEATURE_KEYS = new Set(['name', 'handlers', 'panels', 'keys', 'closers', 'clicks', 'events', 'deepLinks', 'services', 'hooks']);
const HOOK_NAMES = new Set(['boot', 'sessionCheck', 'signedIn', 'appScreen', 'signedOut', 'tick', 'startupPanel']);

function fail(feature, what) {
  throw new TypeError(`feature ${feature}: ${what}`);
}

function checkFunctions(feature, kind, table) {
  for (const [key, fn] of Object.entries(table || {})) {
    if (typeof fn !== 'function') fail(feature, `${kind} ${key} needs a function`);
  }
}

export function register(feature) {
  if (!feature || typeof feature.name !== 'string' || !feature.name) throw new TypeError('a feature needs a name');
  const name = feature.name;
  if (features.some((f) => f.name === name)) fail(name, 'registered twice');
  for (const key of Object.keys(feature)) if (!FEATURE_KEYS.has(key)) fail(name, `unknown part "${key}"`);
  for (const key of Object.keys(feature.hooks || {})) if (!HOOK_NAMES.has(key)) fail(name, `unknown hook "${key}"`);
  checkFunctions(name, 'handler', feature.handlers);
  checkFunctions(name, 'event', feature.events);
  checkFunctions(name, 'hook', feature.hooks);

  for (const handler of Object.keys(feature.handlers || {})) {
    if (handlerOwners.has(handler)) fail(name, `handler ${handler} already belongs to ${handlerOwners.get(handler)}`);
  }
  for (const panel of Object.keys(feature.panels || {})) {
    if (panelTable.has(panel)) fail(name, `panel ${panel} already belongs to ${panelTable.get(panel).feature}`);
    if (typeof feature.panels[panel]?.render !== 'function') fail(name, `panel ${panel} needs render()`);
  }
  for (const event of Object.keys(feature.events || {})) {
    if (eventTable.has(event)) fail(name, `event ${event} already belongs to ${eventTable.get(event).feature}`);
  }

  const entry = {
    name,
    keys: (feature.keys || []).map((k, i) => ({ order: 100, ...k, seq: i })),
    closers: feature.closers || [],
    clicks: feature.clicks || [],
    deepLinks: feature.deepLinks || [],
    services: feature.services || [],
    hooks: feature.hooks || {},
  };
  features.push(entry);
  for (const [handler, fn] of Object.entries(feature.handlers || {})) {
    handlerOwners.set(handler, name);
    handlerTable.set(handler, fn);
    if (publishedTo) publishedTo[handler] = fn;
  }
  for (const [panel, def] of Object.entries(feature.panels || {})) panelTable.set(panel, { ...def, feature: name });
  for (const [event, handler] of Object.entries(feature.events || {})) {
    eventTable.set(event, { handler, feature: name });
    eventAdded?.(event);
  }
  return entry;
}

// ---- what the shell asks ----

export const registeredFeatures = () => features.map((f) => f.name);
export const handlerOwner = (name) => handlerOwners.get(name) ?? null;
export const handlers = () => new Map(handlerTable);
export const panel = (name) => panelTable.get(name) ?? null;
export const eventNames = () => [...eventTable.keys()];
export const eventOwner = (name) => eventTable.get(name)?.feature ?? null;

// Calls another feature's handler by its name (undefined when no feature
// has it): for the few places where one feature opens another's item.
export function callHandler(name, ...args) {
  const fn = handlerTable.get(name);
  return fn ? fn(...args) : undefined;
}

export function eventHandler(name) {
  return eventTable.get(name)?.handler ?? null;
}

// Key handlers in order (lower first; features in their load order within one value).
export function keyHandlers() {
  const all = [];
  features.forEach((f, fi) => f.keys.forEach((k) => all.push({ ...k, fi })));
  return all.sort((a, b) => a.order - b.order || a.fi - b.fi || a.seq - b.seq);
}

export const closers = () => features.flatMap((f) => f.closers);
export const clickHandlers = () => features.flatMap((f) => f.clicks);
export const deepLinkRoutes = () => features.flatMap((f) => f.deepLinks);

// Signed-in services in their fixed start order; stop runs in reverse.
export function services() {
  const all = [];
  features.forEach((f, fi) => f.services.forEach((s, si) => all.push({ order: 100, ...s, fi, si })));
  return all.sort((a, b) => a.order - b.order || a.fi - b.fi || a.si - b.si);
}

// The hooks of one kind, in the features' load order.
export function hooks(kind) {
  return features.map((f) => f.hooks[kind]).filter((fn) => typeof fn === 'function');
}

// Runs every hook of a kind; a failing hook is logged and the rest still run.
export function runHooks(kind, ...args) {
  const results = [];
  for (const fn of hooks(kind)) {
    try {
      const out = fn(...args);
      if (out && typeof out.then === 'function') {
        results.push(out.catch((e) => console.error(`[BF] ${kind} hook failed:`, e)));
      }
    } catch (e) {
      console.error(`[BF] ${kind} hook failed:`, e);
    }
  }
  return Promise.all(results);
}

// ---- publication ----

let publishedTo = null;
let eventAdded = null;

// Puts every handler on the global object (inline markup calls them by
// name), now and as later features register.
export function publishHandlers(target = globalThis) {
  publishedTo = target;
  for (const [name, fn] of handlerTable) target[name] = fn;
}

// Lets the shell subscribe to events registered after it started listening.
export function onEventAdded(fn) {
  eventAdded = fn;
  for (const name of eventTable.keys()) fn(name);
}

// Forgets every feature. Tests only: the page registers once per life.
export function resetRegistryForTests() {
  features.length = 0;
  handlerOwners.clear();
  handlerTable.clear();
  panelTable.clear();
  eventTable.clear();
  publishedTo = null;
  eventAdded = null;
}
