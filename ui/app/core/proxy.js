// The feature calls that reach the service through the native pass-through
// commands. Each wrapper sends {args: {method, path, body?}}, gets back
// {status, json}, and turns a status of 400 or more into an error.
import { invoke, errorText } from '../bridge.js';
import { isAuthFailure } from './text.js';

// The session's refresh, handed in by the session module (which sits above
// the core); none yet, and an auth failure reaches the caller as it is.
let refreshSession = null;

export function setSessionRefresh(refresh) {
  refreshSession = refresh;
}

// Runs the operation; after an auth failure it waits for one session
// refresh (shared by every concurrent caller) and runs it once more.
export async function withSessionRetry(operation) {
  try {
    return await operation();
  } catch (error) {
    if (!isAuthFailure(error) || !refreshSession) throw error;
    await refreshSession();
    return await operation();
  }
}

function statusMessage(status, json) {
  const e = json && typeof json === 'object' ? json.error : undefined;
  return typeof e === 'string' && e ? e : `HTTP ${status}`;
}

// How each member reports a failed status: which details it attaches.
const ATTACH = {
  statusAndBody: (err, status, json) => {
    err.status = status;
    err.body = json ?? {};
  },
  status: (err, status) => {
    err.status = status;
  },
  none: () => {},
};

// 404 means the feature is not enabled for the account.
function notEnabledOn404(err, status) {
  if (status === 404) {
    err.message = 'not_enabled';
    err.notEnabled = true;
  }
}

function makeProxy(command, { sendBody = true, rethrow = true, attach = ATTACH.none, onStatus, nullAsEmpty = false }) {
  return async function request(method, path, body) {
    const args = { method, path };
    if (sendBody && body !== undefined && body !== null) args.body = body;
    let response;
    try {
      response = await invoke(command, { args });
    } catch (reason) {
      if (rethrow) throw new Error(errorText(reason));
      throw reason;
    }
    const status = Number(response?.status);
    const json = response ? response.json : undefined;
    if (status >= 400) {
      const err = new Error(statusMessage(status, json));
      // The text is only the status: the service said nothing a user could read.
      if (err.message === `HTTP ${status}`) err.statusOnly = true;
      attach(err, status, json);
      if (onStatus) onStatus(err, status);
      throw err;
    }
    if (nullAsEmpty && (json === null || json === undefined)) return {};
    return json;
  };
}

const raw = {
  tasks_request: makeProxy('tasks_request', { attach: ATTACH.statusAndBody }),
  gleanwire_request: makeProxy('gleanwire_request', { sendBody: false, attach: ATTACH.statusAndBody }),
  quick_chat_request: makeProxy('quick_chat_request', { attach: ATTACH.status }),
  desktop_takeover_request: makeProxy('desktop_takeover_request', { attach: ATTACH.status }),
  theme_request: makeProxy('theme_request', { rethrow: false }),
  notification_emails: makeProxy('theme_request', { rethrow: false, onStatus: notEnabledOn404 }),
  phone_request: makeProxy('phone_request', { rethrow: false, onStatus: notEnabledOn404 }),
  mcp_servers_request: makeProxy('mcp_servers_request', { rethrow: false }),
  pages_request: makeProxy('pages_request', {}),
  stash_request: makeProxy('stash_request', {}),
  projects_request: makeProxy('projects_request', {}),
  runbooks_request: makeProxy('runbooks_request', { attach: ATTACH.statusAndBody }),
  mailboxes_request: makeProxy('mailboxes_request', { attach: ATTACH.statusAndBody }),
  runbook_templates_request: makeProxy('runbook_templates_request', { sendBody: false, attach: ATTACH.statusAndBody, nullAsEmpty: true }),
  project_templates_request: makeProxy('project_templates_request', { sendBody: false, attach: ATTACH.statusAndBody, nullAsEmpty: true }),
};

const retrying = (fn) => (method, path, body) => withSessionRetry(() => fn(method, path, body));

// Session-retrying members: tasks, Gleanwire, chat and take-over.
export const tasksRequest = retrying(raw.tasks_request);
export const gleanwireRequest = retrying(raw.gleanwire_request);
export const quickChatRequest = retrying(raw.quick_chat_request);
export const takeoverRequest = retrying(raw.desktop_takeover_request);
// The others report a failure at once.
export const themeRequest = raw.theme_request;
export const notificationEmailsRequest = raw.notification_emails;
export const phoneRequest = raw.phone_request;
export const mcpServersRequest = raw.mcp_servers_request;
export const pagesRequest = raw.pages_request;
export const stashRequest = raw.stash_request;
export const projectsRequest = raw.projects_request;
export const runbooksRequest = raw.runbooks_request;
export const mailboxesRequest = raw.mailboxes_request;
export const runbookTemplatesRequest = raw.runbook_templates_request;
export const projectTemplatesRequest = raw.project_templates_request;

// The family by command name.
export const proxyRequest = {
  tasks_request: tasksRequest,
  gleanwire_request: gleanwireRequest,
  quick_chat_request: quickChatRequest,
  desktop_takeover_request: takeoverRequest,
  theme_request: themeRequest,
  phone_request: phoneRequest,
  mcp_servers_request: mcpServersRequest,
  pages_request: pagesRequest,
  stash_request: stashRequest,
  projects_request: projectsRequest,
  runbooks_request: runbooksRequest,
  mailboxes_request: mailboxesRequest,
  runbook_templates_request: runbookTemplatesRequest,
  project_templates_request: projectTemplatesRequest,
};
