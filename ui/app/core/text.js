// Text helpers shared by every feature: escaping for generated markup,
// failure sentences and relative times.

const HTML_ESCAPES = { '&': '&amp;', '<': '&lt;', '>': '&gt;', '"': '&quot;', "'": '&#39;' };

// Escapes a value for use inside generated markup, as text or as a quoted
// attribute value. Empty for null, undefined, false and the empty text;
// numbers (0 included) become their text.
export function escapeHtml(value) {
  if (value === null || value === undefined || value === false || value === '') return '';
  if (typeof value === 'number' && Number.isNaN(value)) return '';
  return String(value).replace(/[&<>"']/g, (c) => HTML_ESCAPES[c]);
}

function failureText(error) {
  if (error && typeof error === 'object' && typeof error.message === 'string') return error.message;
  if (error === null || error === undefined) return '';
  return String(error);
}

// Turns a failure into a sentence for the user.
export function describeError(error, fallback) {
  const text = failureText(error).toLowerCase();
  if (text.includes('not_authenticated') || text.includes('unauthorized') || text.includes('401')) {
    return 'Your session expired — please sign in again.';
  }
  if (['failed to fetch', 'network', 'timeout', 'econnrefused', 'enotfound'].some((w) => text.includes(w))) {
    return 'Network error — check your connection and try again.';
  }
  if (text.includes('not_found') || text.includes('404')) return 'Not found — it may have been removed.';
  if (text.includes('forbidden') || text.includes('403')) return 'You don’t have permission to do that.';
  return fallback || 'Something went wrong. Please try again.';
}

// "just now", "5m ago", "3h ago", "yesterday", else a short date.
export function relativeTime(timestamp, now = Date.now()) {
  if (timestamp === null || timestamp === undefined || timestamp === '') return '';
  const then = timestamp instanceof Date ? timestamp.getTime() : new Date(timestamp).getTime();
  if (Number.isNaN(then)) return '';
  const d = now - then;
  if (d < 60_000) return 'just now';
  if (d < 3_600_000) return `${Math.floor(d / 60_000)}m ago`;
  if (d < 86_400_000) return `${Math.floor(d / 3_600_000)}h ago`;
  if (d < 172_800_000) return 'yesterday';
  return new Date(then).toLocaleDateString(undefined, { month: 'short', day: 'numeric' });
}

// An auth failure: status 401/403 on the error, or a text that names one.
export function isAuthFailure(error) {
  if (error && typeof error === 'object' && typeof error.status === 'number') {
    if (error.status === 401 || error.status === 403) return true;
  }
  let text;
  if (error && typeof error === 'object') {
    if (typeof error.message === 'string' && error.message) text = error.message;
    else if (error.status !== undefined && error.status !== null) text = String(error.status);
    else text = String(error);
  } else {
    text = String(error);
  }
  return /HTTP (401|403)\b/i.test(text) || /\b(401|403)\b/.test(text) || /not_authenticated|unauthorized/i.test(text);
}

// URLs that the page may hand to the browser or place in an href: web and
// mail addresses only.
export function isSafeExternalUrl(url) {
  if (typeof url !== 'string') return false;
  const trimmed = url.trim();
  let parsed;
  try {
    parsed = new URL(trimmed);
  } catch {
    return false;
  }
  return parsed.protocol === 'http:' || parsed.protocol === 'https:' || parsed.protocol === 'mailto:';
}

// An href value for service data: the URL when it is safe, else "#".
export function safeHref(url) {
  return isSafeExternalUrl(url) ? url.trim() : '#';
}
