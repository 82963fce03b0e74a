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

// Plain text with tokens as chips; everything else is escaped. The n-th
// mention belongs to the n-th token, but a token that its entry does not
// agree with (the user typed a token as text, or a chip had no id) takes no
// entry and is drawn from its own word, so it cannot shift the entries of
// the chips after it.
export function textToChipsMarkup(text, mentions = [], options = {}) {
  const source = String(text ?? '');
  const list = Array.isArray(mentions) ? mentions : [];
  let out = '';
  let at = 0;
  let next = 0;
  for (const m of source.matchAll(TOKEN_PATTERN())) {
    out += escapeHtml(source.slice(at, m.index));
    const mention = list[next];
    const agrees = mention && typeof mention === 'object'
      && typeInfo(mention.type).word === m[1] && cleanMentionLabel(mention.label) === cleanMentionLabel(m[2]);
    if (agrees) next += 1;
    const type = agrees && mention.type ? mention.type : m[1].toLowerCase();
    out += mentionChipMarkup(type, m[2], agrees ? mention.id ?? '' : '', options);
    at = m.index + m[0].length;
  }
  return out + escapeHtml(source.slice(at));
}

// Every token replaced by its label.
export function stripMentionTokens(text) {
  return String(text ?? '').replace(TOKEN_PATTERN(), (_, __, label) => label);
}

// Tokens are held out of the Markdown while it renders, as numbered
// private-use marks: a label is the item's name, never Markdown or markup,
// so "<plan>" or "my_file_name" inside one reaches the chip unchanged.
const HOLD = /\uE000(\d+)\uE001/g;

function chipNode(word, label) {
  const t = document.createElement('template');
  t.innerHTML = mentionChipMarkup(word.toLowerCase(), label);
  return t.content.firstElementChild;
}

// Markdown whose mention tokens show as chips (in text; a token inside an
// attribute, such as a link's title, stays its own text).
export function renderMarkdownWithMentions(text) {
  const tokens = [];
  const held = String(text ?? '').replace(/[\uE000\uE001]/g, '').replace(TOKEN_PATTERN(), (whole, word, label) => {
    tokens.push({ whole, word, label });
    return `\uE000${tokens.length - 1}\uE001`;
  });
  const html = renderMarkdown(held);
  if (!tokens.length) return html;
  const box = document.createElement('template');
  box.innerHTML = html;
  const texts = [];
  const walker = document.createTreeWalker(box.content, NodeFilter.SHOW_TEXT | NodeFilter.SHOW_ELEMENT);
  for (let n = walker.nextNode(); n; n = walker.nextNode()) {
    if (n.nodeType === 3) {
      if (n.nodeValue.includes('\uE000')) texts.push(n);
    } else {
      for (const attr of [...n.attributes]) {
        if (attr.value.includes('\uE000')) n.setAttribute(attr.name, attr.value.replace(HOLD, (m, i) => tokens[Number(i)]?.whole ?? ''));
      }
    }
  }
  for (const node of texts) {
    const parts = node.nodeValue.split(/\uE000(\d+)\uE001/);
    const out = document.createDocumentFragment();
    parts.forEach((part, i) => {
      if (i % 2 === 0) {
        if (part) out.appendChild(document.createTextNode(part));
      } else {
        const tok = tokens[Number(part)];
        if (tok) out.appendChild(chipNode(tok.word, tok.label));
      }
    });
    node.replaceWith(out);
  }
  return box.innerHTML;
}
