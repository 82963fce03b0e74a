// Mention tokens: how a reference to a workspace item (task, page, file,
// repository, stash entry) is written inside text, "@[Task: Label]", and
// drawn back as a chip. The composer's chips, rendered messages, task
// descriptions and history titles share these rules.
import { escapeHtml } from './text.js';
import { renderMarkdown } from './sanitize.js';

export const MENTION_TYPES = {
  task: { word: 'Task', icon: 'bi-check2-square' },
  page: { word: 'Page', icon: 'bi-file-earmark-text' },
  file: { word: 'File', icon: 'bi-paperclip' },
  repo: { word: 'Repo', icon: 'bi-github' },
  stash: { word: 'Stash', icon: 'bi-bookmark-heart' },
};

const typeInfo = (type) => MENTION_TYPES[String(type || '').toLowerCase()] || MENTION_TYPES.task;
const TOKEN_PATTERN = () => /@\[(Task|Page|File|Repo|Stash): ([^\]]*)\]/g;

export const cleanMentionLabel = (label) => String(label ?? '').replace(/[[\]]/g, '').trim();

export function mentionToken(type, label) {
  return `@[${typeInfo(type).word}: ${cleanMentionLabel(label)}]`;
}

export function mentionIcon(type) {
  return typeInfo(type).icon;
}

// Markup of one chip; `editable` chips (in the composer) carry what reading
// the field back needs.
export function mentionChipMarkup(type, label, id = '', { editable = false } = {}) {
  const t = String(type || 'task').toLowerCase();
  const clean = cleanMentionLabel(label);
  const data = editable ? ` contenteditable="false" data-id="${escapeHtml(id)}" data-label="${escapeHtml(clean)}"` : ' contenteditable="false"';
  return `<span class="qc-mention-chip" data-type="${escapeHtml(t)}"${data} title="${escapeHtml(clean)}">`
    + `<i class="bi ${typeInfo(t).icon}"></i><span class="qc-mention-chip-label">${escapeHtml(clean)}</span></span>`;
}

// Plain text with tokens as chips: the n-th token takes the type and id of
// the n-th mention; everything else is escaped.
export function textToChipsMarkup(text, mentions = [], options = {}) {
  const source = String(text ?? '');
  let out = '';
  let at = 0;
  let n = 0;
  for (const m of source.matchAll(TOKEN_PATTERN())) {
    out += escapeHtml(source.slice(at, m.index));
    const mention = Array.isArray(mentions) ? mentions[n] : undefined;
    const type = mention?.type || m[1].toLowerCase();
    out += mentionChipMarkup(type, m[2], mention?.id ?? '', options);
    at = m.index + m[0].length;
    n += 1;
  }
  return out + escapeHtml(source.slice(at));
}

// Every token replaced by its label.
export function stripMentionTokens(text) {
  return String(text ?? '').replace(TOKEN_PATTERN(), (_, __, label) => label);
}

function decodeEntities(html) {
  return html.replace(/&(amp|lt|gt|quot|#39);/g, (_, e) => ({ amp: '&', lt: '<', gt: '>', quot: '"', '#39': "'" })[e]);
}

// Markdown whose mention tokens show as chips.
export function renderMarkdownWithMentions(text) {
  return renderMarkdown(text).replace(TOKEN_PATTERN(), (_, word, label) => mentionChipMarkup(word.toLowerCase(), decodeEntities(label)));
}
