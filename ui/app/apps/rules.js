// Connected apps and MCP servers, the decisions free of the page: accounts,
// search, header rows and JSON, the server details line, schema type labels.

export const activeAccounts = (toolkit) => (Array.isArray(toolkit?.connected_accounts) ? toolkit.connected_accounts : [])
  .filter((a) => a && (String(a.status ?? '').toUpperCase() === '' || String(a.status).toUpperCase() === 'ACTIVE'));

export const appName = (toolkit) => toolkit?.name || toolkit?.slug || 'App';

export function accountLabel(account, toolkit, index) {
  return account?.display_label || `${appName(toolkit)} account ${index + 1}`;
}

export function filterToolkits(toolkits, text) {
  const q = String(text ?? '').trim().toLowerCase();
  return (toolkits || []).filter((t) => !q || String(t.name || t.slug || '').toLowerCase().includes(q));
}

// The headers object of the rows: trimmed names and values, a later row wins.
export function headersFromRows(rows) {
  const out = {};
  for (const row of rows || []) {
    const name = String(row?.name ?? '').trim();
    if (name) out[name] = String(row?.value ?? '').trim();
  }
  return out;
}

// Rows from the JSON box: null when the text is not a JSON object.
export function rowsFromJson(text) {
  let v;
  try {
    v = JSON.parse(text);
  } catch {
    return null;
  }
  if (!v || typeof v !== 'object' || Array.isArray(v)) return null;
  return Object.entries(v).map(([name, value]) => ({ name, value: value === null || value === undefined ? '' : String(value) }));
}

export function headersToJson(rows) {
  const headers = headersFromRows(rows);
  return Object.keys(headers).length ? JSON.stringify(headers, null, 2) : '';
}

export const plural = (n, one, many = `${one}s`) => `${n} ${n === 1 ? one : many}`;

export function serverStatus(server) {
  if (server?.lastStatus === 'ok') return { text: '● Connected', tone: 'success' };
  if (server?.lastStatus === 'error') return { text: '● Error', tone: 'danger' };
  return { text: '○ Untested', tone: 'muted' };
}

// The details line's parts: {text, tone}.
export function serverDetails(server) {
  const parts = [];
  if (typeof server?.toolCount === 'number') parts.push({ text: plural(server.toolCount, 'tool'), tone: '' });
  if (server?.hasHeaders) parts.push({ text: `🔑 ${(server.headerNames || []).join(', ')}`, tone: '' });
  if (server?.authType === 'oauth') {
    if (server.oauthStatus === 'connected') parts.push({ text: '🔒 OAuth connected', tone: 'success' });
    else if (server.oauthStatus === 'needs_reauth') parts.push({ text: '🔒 OAuth — reconnect needed', tone: 'danger' });
    else parts.push({ text: '🔒 OAuth — not connected', tone: 'muted' });
  }
  if (server?.lastStatus === 'error' && server.lastError) parts.push({ text: server.lastError, tone: 'danger' });
  return parts;
}

// A JSON schema's type as the tools dialog labels it.
export function typeLabel(schema) {
  if (!schema || typeof schema !== 'object' || Array.isArray(schema)) return 'any';
  if (Array.isArray(schema.type)) return schema.type.join(' | ');
  if (schema.type === 'array') return `array<${schema.items && typeof schema.items === 'object' ? typeLabel(schema.items) : 'any'}>`;
  if (Array.isArray(schema.enum)) return 'enum';
  if (schema.type) return String(schema.type);
  if (schema.properties && typeof schema.properties === 'object') return 'object';
  return 'any';
}

// The body of a configuration save: the present, non-null keys.
export function configBody(parsed) {
  const body = {};
  for (const key of ['name', 'url', 'transport', 'headers']) {
    if (parsed[key] !== undefined && parsed[key] !== null) body[key] = parsed[key];
  }
  return body;
}

// What the editor shows of a server's configuration.
export function configForEditor(config) {
  const out = { name: config?.name, url: config?.url, transport: config?.transport };
  if (config?.authType === 'oauth') out.authType = 'oauth';
  else out.headers = config?.headers && typeof config.headers === 'object' ? config.headers : {};
  return out;
}

export const isWebAddress = (url) => /^https?:\/\//i.test(String(url ?? '').trim());

// The toolkit named by a "composio/connected" return link, '' when none;
// null when the link cannot be read.
export function connectedToolkit(url) {
  try {
    const q = String(url).split('?')[1] ?? '';
    return new URLSearchParams(q).get('toolkit') ?? '';
  } catch {
    return null;
  }
}
