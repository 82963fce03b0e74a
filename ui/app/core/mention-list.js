// The mention menu's list: the "Recent" header, one button per item with the
// type's icon, the label and a line naming the type, and the active item.
import { escapeHtml } from './text.js';
import { MENTION_TYPES, mentionIcon } from './mentions.js';
import './mentions.css';

const typeWord = (type) => (MENTION_TYPES[String(type || '').toLowerCase()] || MENTION_TYPES.task).word;

// `press(i)` adds attributes to an item's button (the chat's inline
// handler); a typeahead listens on the list instead.
export function mentionItemsMarkup(items, { recent = false, active = -1, press = () => '' } = {}) {
  let out = recent ? '<div class="qc-mention-section">Recent</div>' : '';
  items.forEach((item, i) => {
    const word = typeWord(item.type);
    const sub = item.sublabel !== undefined && item.sublabel !== null && String(item.sublabel) !== '' ? `${word} · ${item.sublabel}` : word;
    out += `<button type="button" class="qc-model-item qc-mention-item${i === active ? ' active' : ''}" data-mi="${i}" tabindex="-1"${press(i)}>`
      + `<i class="bi ${mentionIcon(item.type)} qc-mention-icon"></i><span class="qc-mention-text">`
      + `<span class="qc-mention-label">${escapeHtml(String(item.label ?? ''))}</span>`
      + `<span class="qc-mention-sub">${escapeHtml(sub)}</span></span></button>`;
  });
  return out;
}

// Moves the highlight from one item to another in place and keeps the new
// one in view.
export function moveActiveItem(list, from, to) {
  if (!list) return;
  list.querySelector(`[data-mi="${Number(from)}"]`)?.classList.remove('active');
  const next = list.querySelector(`[data-mi="${Number(to)}"]`);
  if (!next) return;
  next.classList.add('active');
  next.scrollIntoView?.({ block: 'nearest' });
}
