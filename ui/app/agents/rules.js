// What the Agents and Agent Inbox panels derive from the service's records:
// an agent's name and readiness, the role table, bot user name suggestions,
// the managed-bot request's error sentences, inbox intents and the badge.
// Pure.

export const ROLES = [
  ['generalist', 'Generalist'],
  ['personal-assistant', 'Personal Assistant'],
  ['sales', 'Sales'],
  ['marketing', 'Marketing'],
  ['customer-experience', 'Customer Service'],
  ['product', 'Product'],
  ['engineering', 'Engineering'],
  ['design', 'Design'],
  ['finance', 'Finance'],
  ['human-resources', 'Human Resources'],
  ['operations', 'Operations'],
  ['legal', 'Legal'],
  ['information-technology', 'IT'],
  ['data-analytics-business-intelligence', 'Data & Analytics'],
  ['information-security-cybersecurity', 'Cybersecurity'],
  ['business-development', 'Business Development'],
  ['research-and-development', 'R&D'],
  ['procurement', 'Procurement'],
  ['supply-chain-logistics', 'Supply Chain'],
  ['quality-assurance', 'QA'],
  ['corporate-strategy', 'Strategy'],
  ['corporate-communications-pr', 'PR & Comms'],
  ['risk-management', 'Risk Management'],
  ['facilities-administration', 'Admin & Facilities'],
];

const lower = (v) => (typeof v === 'string' ? v.toLowerCase() : '');

export function agentName(agent) {
  return agent?.display_name || agent?.agent_nickname || 'Agent';
}

export function isActive(agent) {
  return lower(agent?.status) === 'active';
}

// Ready: active, backed by an agent, and through its setup.
export function isReady(agent) {
  return isActive(agent) && Boolean(agent?.agent_id) && lower(agent?.setup_step) === 'active';
}

// The bot user name suggested for an agent name: lower case, every other
// character "_", runs collapsed, no "_" at either end, 28 characters, "_bot".
export function suggestBotUsername(name) {
  const base = String(name ?? '')
    .toLowerCase()
    .replace(/[^a-z0-9]/g, '_')
    .replace(/_+/g, '_')
    .replace(/^_+|_+$/g, '')
    .slice(0, 28);
  return base ? `${base}_bot` : 'corvane_bot';
}

// The hidden input of a chip box holds the selected slugs joined by ",".
export function splitSlugs(text) {
  return String(text ?? '').split(',').map((s) => s.trim()).filter(Boolean);
}

// The error line of a refused managed-bot request. `telegram` is true when
// the user must link Telegram first (the line then carries a link).
export function managedBotError(text) {
  const t = String(text ?? '');
  if (t === 'TELEGRAM_REQUIRED') return { telegram: true, text: 'You need to link your Telegram account first. ' };
  if (t.startsWith('QUANTITY_CONFIRM:')) {
    const [, current, required] = t.split(':');
    return {
      telegram: false,
      text: `This will increase your subscription from ${current || '?'} to ${required || '?'} agents. Please confirm on the dashboard.`,
    };
  }
  return { telegram: false, text: t };
}

// An inbox intent's label and symbol.
export function intentLook(intent) {
  switch (intent) {
    case 'desktop-quick-task': return { label: 'quick', symbol: '💬' };
    case 'vaultry-upload': return { label: 'upload', symbol: '📁' };
    case 'page-save': return { label: 'save', symbol: '🔖' };
    case 'screenshot': return { label: 'screenshot', symbol: '📸' };
    default:
      if (!intent) return { label: '', symbol: '📬' };
      return { label: String(intent).replace(/_/g, ' '), symbol: '📬' };
  }
}

export function inboxItemText(item) {
  return item?.selected_text || item?.page_title || item?.source_url || 'Untitled';
}

export function pendingCount(items) {
  return Array.isArray(items) ? items.filter((i) => i?.status === 'pending').length : 0;
}

// The badge's text, or null when it is hidden.
export function badgeText(count) {
  if (!(count > 0)) return null;
  return count > 99 ? '99+' : String(count);
}
