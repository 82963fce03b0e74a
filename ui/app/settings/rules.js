// The settings page's text rules, pure: codes, phone settings with their
// defaults, the trigger phrase, and the update row's states.

// A verification code is exactly six digits (surrounding blanks from a paste
// are dropped; a blank inside is not a digit).
export const isSixDigitCode = (code) => /^\d{6}$/.test(String(code ?? '').trim());

export const DEFAULT_TRIGGER_PHRASE = 'CorvaneBot';

// The phone answer's group settings over their defaults.
export function phoneSettingsOf(data) {
  const s = data?.settings && typeof data.settings === 'object' ? data.settings : {};
  return {
    groupsEnabled: s.groupsEnabled === true,
    groupsVerifiedOnly: s.groupsVerifiedOnly === true,
    groupTriggerPhrase: typeof s.groupTriggerPhrase === 'string' ? s.groupTriggerPhrase : '',
    imessageCardsEnabled: s.imessageCardsEnabled !== false,
    groupToolsDefault: s.groupToolsDefault === true,
  };
}

// The phrase shown: the saved one, else the service's default, else ours.
export function triggerPhraseOf(data) {
  const saved = data?.settings?.groupTriggerPhrase;
  if (typeof saved === 'string' && saved) return saved;
  if (typeof data?.defaultGroupTrigger === 'string' && data.defaultGroupTrigger) return data.defaultGroupTrigger;
  return DEFAULT_TRIGGER_PHRASE;
}

const list = (v) => (Array.isArray(v) ? v.filter((x) => x && typeof x === 'object') : []);

export const phoneNumbersOf = (data) => list(data?.numbers);

// The number to text Corvane at, or null.
export function textingNumberOf(data) {
  const first = list(data?.textingNumbers)[0];
  return first && typeof first.display === 'string' && first.display ? first.display : null;
}

export function verifiedNumberOf(data) {
  const n = phoneNumbersOf(data).find((x) => x.verified === true && typeof x.phone_e164 === 'string' && x.phone_e164);
  return n ? n.phone_e164 : null;
}

export const verifiedEmailsOf = (json) => list(json?.emails).filter((e) => e.verified === true);

// Group chats need a phrase to be switched on; off may be saved with none.
export function groupSettingsProblem(enabled, phrase) {
  return enabled && !String(phrase ?? '').trim() ? 'Enter a trigger phrase to enable group chats.' : null;
}

// The service's words when it gave some, else the fallback.
export function failureMessage(error, fallback) {
  if (error?.statusOnly === true && error.notEnabled !== true) return fallback;
  const text = typeof error === 'string' ? error : error?.message;
  return typeof text === 'string' && text.trim() ? text : fallback;
}

// The update row for an update-check answer (or a failure).
export function updateRowState(answer, failed = false) {
  if (failed) return { badge: "Couldn't check for updates", tone: 'muted', button: false, available: null };
  if (answer?.available === true) {
    return { badge: `New version v${answer.new_version ?? ''} available`, tone: 'accent', button: true, available: true };
  }
  return { badge: 'Up to date', tone: 'success', button: false, available: false };
}

// The dashboard is the service's web address: the origin of the base URL,
// which serves the web app beside the API.
export function dashboardUrl(baseUrl) {
  let url;
  try {
    url = new URL(String(baseUrl ?? ''));
  } catch {
    return null;
  }
  if (url.protocol !== 'https:' && url.protocol !== 'http:') return null;
  return { href: `${url.origin}/`, host: url.hostname };
}
