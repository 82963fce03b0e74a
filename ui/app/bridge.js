// The one module that knows how the page talks to the native shell.
//
// Commands go out through the web view's script message handler `corvane`,
// whose reply settles the returned promise; events come in through
// window.__corvane_emit(name, payload), which the native side calls.
// Everything else in the page goes through the functions exported here.

const listeners = new Map(); // event name -> Set of handlers

function transport() {
  const handler = globalThis.window?.webkit?.messageHandlers?.corvane;
  if (!handler || typeof handler.postMessage !== 'function') return null;
  return handler;
}

// A rejection reason as plain text: the shell rejects with the command's
// error string, which some engines wrap in an Error object.
export function errorText(reason) {
  if (typeof reason === 'string') return reason;
  if (reason && typeof reason.message === 'string') return reason.message;
  if (reason === undefined || reason === null) return '';
  try {
    return String(reason);
  } catch {
    return 'Unknown error';
  }
}

// Invokes a named command (or a "plugin:..." shell operation) with one
// argument object. Resolves with the result (null when there is none) and
// rejects with the command's error text.
export async function invoke(cmd, args = {}) {
  const handler = transport();
  if (!handler) throw 'Native bridge unavailable';
  let result;
  try {
    result = await handler.postMessage({ cmd, args: args ?? {} });
  } catch (reason) {
    throw errorText(reason);
  }
  return result === undefined ? null : result;
}

// Subscribes to a native event; the handler receives {event, payload}.
// Returns a promise of the unsubscribe function.
export async function listen(event, handler) {
  if (typeof handler !== 'function') throw 'listen needs a handler';
  let set = listeners.get(event);
  if (!set) {
    set = new Set();
    listeners.set(event, set);
  }
  // Wrap so the same function may be subscribed twice and removed once.
  const entry = (message) => handler(message);
  set.add(entry);
  return () => {
    set.delete(entry);
  };
}

function deliver(name, payload) {
  const set = listeners.get(name);
  if (!set) return;
  for (const entry of [...set]) {
    try {
      const out = entry({ event: name, payload });
      if (out && typeof out.catch === 'function') {
        out.catch((e) => console.error('[BF] listener for', name, 'failed:', e));
      }
    } catch (e) {
      console.error('[BF] listener for', name, 'failed:', e);
    }
  }
}

// The native side's entry point for events.
Object.defineProperty(globalThis.window ?? globalThis, '__corvane_emit', {
  value: (name, payload) => deliver(String(name), payload === undefined ? null : payload),
  writable: false,
  configurable: true,
});

// --- Dialogs -------------------------------------------------------------

// Open dialog: options {title, multiple, directory, filters, defaultPath}.
// Resolves with a path, a list of paths, or null when cancelled.
export function openDialog(options = {}) {
  return invoke('plugin:dialog|open', options);
}

// Save dialog: options {title, defaultPath, filters}. A path or null.
export function saveDialog(options = {}) {
  return invoke('plugin:dialog|save', options);
}

// A native message box: {title, message, kind: "info" | "warning" | "error"}.
export function messageDialog(message, options = {}) {
  return invoke('plugin:dialog|message', { ...options, message });
}

// A native yes/no question: {title, okLabel, cancelLabel}. Resolves true or false.
export async function askDialog(message, options = {}) {
  return (await invoke('plugin:dialog|ask', { ...options, message })) === true;
}

// --- Shell facilities ----------------------------------------------------

// Opens a URL in the default application (browser or mail program).
export function openUrl(url) {
  return invoke('plugin:shell|open', { path: url });
}

// The deep links the program was started with (a list, possibly empty).
export async function getCurrentDeepLinks() {
  const urls = await invoke('plugin:deep-link|get_current', {});
  return Array.isArray(urls) ? urls.filter((u) => typeof u === 'string') : [];
}

export function isNotificationPermissionGranted() {
  return invoke('plugin:notification|is_permission_granted', {});
}

export function requestNotificationPermission() {
  return invoke('plugin:notification|request_permission', {});
}

// Starts moving the window with the pointer (the header's drag region).
export function startDragging() {
  return invoke('plugin:window|start_dragging', {});
}

// --- The protected per-user store (the session record lives here) --------

export async function secureStoreGet(key) {
  const value = await invoke('plugin:store|get', { key });
  return typeof value === 'string' ? value : null;
}

export function secureStoreSet(key, value) {
  return invoke('plugin:store|set', { key, value: String(value) });
}

export function secureStoreDelete(key) {
  return invoke('plugin:store|delete', { key });
}
