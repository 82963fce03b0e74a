// One stash item in detail: media, title and meta, the note and tag editors,
// and the item's actions.
import { escapeHtml } from '../core/text.js';
import { tagEditorMarkup } from './tag-editor.js';
import {
  detailTitle, stashedAgo, isPublic, projectsOf, webUrl, videoIdOf, videoEmbedUrl, publicLink,
} from './logic.js';

const PLAYER_PERMISSIONS = 'accelerometer; autoplay; clipboard-write; encrypted-media; gyroscope; picture-in-picture; web-share';

function mediaMarkup(item) {
  const videoId = videoIdOf(item.url);
  if (videoId) {
    return `<div class="st-player"><iframe src="${escapeHtml(videoEmbedUrl(videoId))}" title="YouTube video" allow="${PLAYER_PERMISSIONS}" allowfullscreen loading="lazy" referrerpolicy="strict-origin-when-cross-origin"></iframe></div>`;
  }
  const image = webUrl(item.image_url);
  return image ? `<img class="st-hero" src="${escapeHtml(image)}" alt="" onerror="this.remove()">` : '';
}

// Only web addresses become links; anything else is shown as plain text.
function linkMarkup(url) {
  if (typeof url !== 'string' || !url) return '';
  const href = webUrl(url);
  if (!href) return `<div class="st-detail-link st-detail-link-plain">${escapeHtml(url)}</div>`;
  return `<a class="st-detail-link" href="${escapeHtml(href)}" title="${escapeHtml(href)}">${escapeHtml(url)}</a>`;
}

export function detailMarkup(item, { detailTags, publicProfilesEnabled, publicProfile, now }) {
  const id = escapeHtml(item.id);
  const meta = [
    item.site_name ? `${escapeHtml(item.site_name)} · ` : '',
    item.author ? `${escapeHtml(item.author)} · ` : '',
    `Stashed ${escapeHtml(stashedAgo(item.created_at, now))}`,
    ` · <code class="st-item-id">${id}</code>`,
  ].join('');
  const projects = projectsOf(item).map((p) => `<span class="st-chip st-chip-project" title="Project: ${escapeHtml(p.name)}"><i class="bi bi-folder2"></i>${escapeHtml(p.name)}</span>`).join('');
  const pub = isPublic(item);
  const link = webUrl(publicLink(publicProfile, item.id));
  const notice = pub && publicProfilesEnabled
    ? `<div class="st-public-notice"><i class="bi bi-globe2"></i><span>Showing on your public profile — your note is visible to anyone with the link.</span>${link ? ' <button type="button" class="st-linkbtn" data-st-viewpublic>View public link</button>' : ''}</div>`
    : '';
  const actions = [
    '<button type="button" class="btn-primary" data-st-savenote>Save</button>',
    webUrl(item.url) ? `<a class="btn-secondary st-original" href="${escapeHtml(webUrl(item.url))}">Open original</a>` : '',
    '<button type="button" class="btn-secondary" data-st-copy>Copy link</button>',
    '<button type="button" class="btn-secondary" data-st-project>Add to Project</button>',
    publicProfilesEnabled ? `<button type="button" class="btn-secondary" data-st-togglepublic="${id}" data-public="${pub ? 1 : 0}">${pub ? 'Make private' : 'Make public'}</button>` : '',
    '<button type="button" class="btn-remove" data-st-delete>Delete</button>',
  ].join('');
  return `<div class="st-detail">
    <button type="button" class="st-back" data-st-back><i class="bi bi-arrow-left"></i> All stashed</button>
    ${mediaMarkup(item)}
    <h2 class="st-detail-title">${escapeHtml(detailTitle(item))}</h2>
    <div class="st-item-meta">${meta}</div>
    ${linkMarkup(item.url)}
    ${item.description ? `<p class="st-detail-desc">${escapeHtml(item.description)}</p>` : ''}
    ${projects ? `<div class="st-item-chips">${projects}</div>` : ''}
    ${notice}
    <label class="st-label">Your note</label>
    <textarea class="st-input" data-st-noteedit rows="4" placeholder="Add a note about this…">${escapeHtml(item.note ?? '')}</textarea>
    <label class="st-label">Tags</label>
    <div class="st-tagzone-host" data-st-taghost="detail">${tagEditorMarkup('detail', detailTags)}</div>
    <div class="st-actions">${actions}</div>
  </div>`;
}
