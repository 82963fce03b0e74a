// What the runbook editor (steps, dialogs, triggers, templates) plugs into
// the list and detail views. Each hook is optional: without the editor the
// views still show and run runbooks.
const hooks = {};

export function setRunbookHooks(table) {
  Object.assign(hooks, table);
}

export function callRunbookHook(name, ...args) {
  const fn = hooks[name];
  return typeof fn === 'function' ? fn(...args) : undefined;
}

export const hasRunbookHook = (name) => typeof hooks[name] === 'function';
