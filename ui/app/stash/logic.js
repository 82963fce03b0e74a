// The stash's text and list rules: tags, titles, hosts, times, video ids,
// public links and how answers change the list. No DOM here.

export const PAGE_SIZE = 30;
export const TAG_MAX = 60;
const PUBLIC_TAG = 'public';

const lower = (s) => String(s).toLocaleLowerCase();

// A tag as typed: trimmed and cut to 60 characters; empty when nothing is left.
export function normalizeTag(text) {
  return [...String(text ?? '').trim()].slice(0, TAG_MAX).join('');
}

const hasTag = (list, tag) => list.some((t) => lower(t) === lower(tag));

// The list with the typed tag added, or the same list when the tag is empty
// or already there in any case.
export function addTag(list, text) {
  const tag = normalizeTag(text);
  if (!tag || hasTag(list, tag)) return list;
  return [...list, tag];
}

export function sortTags(tags) {
  return [...tags].sort((a, b) => lower(a).localeCompare(lower(b)));
}

// Known tags plus those of the given items that are new in any case, sorted.
export function mergeTags(known, items) {
  let out = Array.isArray(known) ? [...known] : [];
  for (const item of items) {
    for (const t of Array.isArray(item?.tags) ? item.tags : []) {
      if (typeof t === 'string' && t.trim() && !hasTag(out, t)) out.push(t);
    }
  }
  return sortTags(out);
}

// The service's list of all tags, deduplicated without regard to case.
export function tagList(tags) {
  const out = [];
  for (const t of tags) if (typeof t === 'string' && t.trim() && !hasTag(out, t)) out.push(t);
  return sortTags(out);
}

export const tagsOf = (item) => (Array.isArray(item?.tags) ? item.tags.filter((t) => typeof t === 'string') : []);
export const isPublic = (item) => tagsOf(item).some((t) => lower(t) === PUBLIC_TAG);
// The chips a list item shows: the "Public" tag is a globe marker there.
export const listTags = (item) => tagsOf(item).filter((t) => lower(t) !== PUBLIC_TAG);
export const projectsOf = (item) => (Array.isArray(item?.projects) ? item.projects.filter((p) => p && p.id != null) : []);

// A web address worth opening: http or https only. Anything else (javascript:,
// data:, file:, a bare word) is not a link the stash will follow.
export function webUrl(url) {
  if (typeof url !== 'string' || !url.trim()) return null;
  try {
    const parsed = new URL(url.trim());
    return parsed.protocol === 'http:' || parsed.protocol === 'https:' ? parsed.href : null;
  } catch {
    return null;
  }
}

// The host of a link without a leading "www.", or null when it is unreadable.
export function hostOf(url) {
  if (typeof url !== 'string' || !url) return null;
  try {
    const host = new URL(url).hostname;
    return host ? host.replace(/^www\./i, '') : null;
  } catch {
    return null;
  }
}

const text = (v) => (typeof v === 'string' ? v : '');

export function listTitle(item) {
  if (text(item.title).trim()) return item.title;
  if (text(item.url)) return hostOf(item.url) || item.url;
  if (text(item.note).trim()) return [...item.note].slice(0, 80).join('');
  return 'Untitled';
}

export function detailTitle(item) {
  if (text(item.title).trim()) return item.title;
  if (text(item.url)) return hostOf(item.url) || item.url;
  return 'Note';
}

// The site line of a list item: the site's name, else the link's host, else
// "Note" for a note; empty when there is none of these.
export function siteLabel(item) {
  if (text(item.site_name).trim()) return item.site_name;
  const host = text(item.url) ? hostOf(item.url) : null;
  if (host) return host;
  return item.kind === 'note' ? 'Note' : '';
}

// An item still waiting for its link preview.
export const isPending = (item) => Boolean(text(item.url) && !text(item.image_url) && !item.ready);

const KIND_ICONS = { youtube: 'youtube', x_post: 'twitter-x', video: 'camera-video', note: 'sticky', webpage: 'globe' };
export const kindIcon = (kind) => (Object.hasOwn(KIND_ICONS, kind) ? KIND_ICONS[kind] : 'link-45deg');

// The panel's own wording for how long ago something was stashed.
export function stashedAgo(timestamp, now = Date.now()) {
  if (timestamp === null || timestamp === undefined || timestamp === '') return '';
  const then = new Date(timestamp).getTime();
  if (Number.isNaN(then)) return '';
  const s = Math.max(0, Math.floor((now - then) / 1000));
  if (s < 60) return 'just now';
  const m = Math.floor(s / 60);
  if (m < 60) return `${m} min ago`;
  const h = Math.floor(m / 60);
  if (h < 24) return `${h} ${h === 1 ? 'hr' : 'hrs'} ago`;
  const d = Math.floor(h / 24);
  if (d < 30) return `${d} ${d === 1 ? 'day' : 'days'} ago`;
  return new Date(then).toLocaleDateString(undefined, { month: 'short', day: 'numeric', year: 'numeric' });
}

const VIDEO_ID = /^[A-Za-z0-9_-]{11}$/;
const VIDEO_PATHS = ['shorts', 'embed', 'live', 'v'];

// The video id of a link to the video site, or null.
export function videoIdOf(url) {
  if (typeof url !== 'string' || !url) return null;
  let parsed;
  try {
    parsed = new URL(url);
  } catch {
    return null;
  }
  const host = parsed.hostname.toLowerCase().replace(/^www\./, '');
  const segments = parsed.pathname.split('/').filter(Boolean);
  let id = null;
  if (host === 'youtu.be') id = segments[0] ?? null;
  else if (parsed.searchParams.get('v')) id = parsed.searchParams.get('v');
  else if (segments.length >= 2 && VIDEO_PATHS.includes(segments[0])) id = segments[1];
  return id && VIDEO_ID.test(id) ? id : null;
}

export const videoEmbedUrl = (id) => `https://www.youtube.com/embed/${encodeURIComponent(id)}`;

// The list request's path.
export function listPath({ cursor = null, tag = null, projectId = null } = {}) {
  const q = [`limit=${PAGE_SIZE}`];
  if (cursor) q.push(`cursor=${encodeURIComponent(cursor)}`);
  if (tag) q.push(`tag=${encodeURIComponent(tag)}`);
  if (projectId) q.push(`projectId=${encodeURIComponent(projectId)}`);
  return `/app/stash?${q.join('&')}`;
}

export const itemPath = (id, rest = '') => `/app/stash/${encodeURIComponent(id)}${rest}`;

// The public address of an item, or null unless the profile has a user name
// and is enabled.
export function publicLink(profile, id) {
  if (!profile || !profile.enabled || !profile.username) return null;
  const base = String(profile.baseUrl || '').replace(/\/+$/, '');
  return `${base}/${encodeURIComponent(profile.username)}/${encodeURIComponent(id)}`;
}

const isItem = (item) => item && typeof item === 'object' && item.id !== undefined && item.id !== null;

// Items of an answer appended to the list, leaving out those already listed.
export function appendNew(items, incoming) {
  const seen = new Set(items.map((i) => String(i.id)));
  const out = [...items];
  for (const item of incoming) {
    if (!isItem(item) || seen.has(String(item.id))) continue;
    seen.add(String(item.id));
    out.push(item);
  }
  return out;
}

// The items of a first page, without repeats.
export const firstPage = (incoming) => appendNew([], incoming);

// The list with an item replaced where its id is listed, else put first.
export function upsertItem(items, item, { prependNew = true } = {}) {
  if (!isItem(item)) return items;
  const i = items.findIndex((x) => String(x.id) === String(item.id));
  if (i >= 0) return items.map((x, j) => (j === i ? item : x));
  return prependNew ? [item, ...items] : items;
}

// Only replaces a listed copy; an item not in the list stays out of it.
export const replaceListed = (items, item) => upsertItem(items, item, { prependNew: false });

export const withoutItem = (items, id) => items.filter((x) => String(x.id) !== String(id));

export const findItem = (items, id) => items.find((x) => String(x.id) === String(id)) ?? null;
