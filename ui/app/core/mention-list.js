// The mention menu's list: the "Recent" header, one button per item with the
// type's icon, the label and a line naming the type, and the active item.
import { escapeHtml } from './text.js';
import { MENTION_TYPES, mentionIcon } from './mentions.js';
import './mentions.css';

const typeWord = (type) => (MENTION_TYPES[String(type || '').toLowerCase()] || MENTION_TYPES.task).word;

// `press(i)` adds attributes to an item's button (the chat's inline
// handler); a typeahead listens on the list instead.
// `idPrefix` (the list's id) names each option, for the field's
// aria-activedescendant.
export function mentionItemsMarkup(items, { recent = false, active = -1, press = () => '', idPrefix = 'mention' } = {}) {
  let out = recent ? '<div class="qc-mention-section" role="presentation">Recent</div>' : '';
  items.forEach((item, i) => {
    const word = typeWord(item.type);
    const sub = item.sublabel !== undefined && item.sublabel !== null && String(item.sublabel) !== '' ? `${word} · ${item.sublabel}` : word;
    out += `<button type="button" class="qc-model-item qc-mention-item${i === active ? ' active' : ''}" id="${escapeHtml(`${idPrefix}-${i}`)}" role="option" aria-selected="${i === active}" data-mi="${i}" tabindex="-1"${press(i)}>`
      + `<i class="bi ${mentionIcon(item.type)} qc-mention-icon"></i><span class="qc-mention-text">`
      + `<span class="qc-mention-label">${escapeHtml(String(item.label ?? ''))}</span>`
      + `<span class="qc-mention-sub">${escapeHtml(sub)}</span></span></button>`;
  });
  return out;
}

// The typing field keeps the focus while the arrows move the highlight: the
// list is a listbox while it holds items, and the field names the
// highlighted one to a screen reader.
export function announceActiveItem(list, field, active) {
  if (!list) return;
  const options = list.querySelector('[role="option"]');
  if (options) {
    list.setAttribute('role', 'listbox');
    list.setAttribute('aria-label', 'Mentions');
  } else {
    list.removeAttribute('role');
  }
  const current = options ? list.querySelector(`[data-mi="${Number(active)}"]`) : null;
  if (!field) return;
  if (current?.id) field.setAttribute('aria-activedescendant', current.id);
  else field.removeAttribute('aria-activedescendant');
}

// Moves the highlight from one item to another in place and keeps the new
// one in view.
export function moveActiveItem(list, from, to, field = null) {
  if (!list) return;
  const old = list.querySelector(`[data-mi="${Number(from)}"]`);
  old?.classList.remove('active');
  old?.setAttribute('aria-selected', 'false');
  const next = list.querySelector(`[data-mi="${Number(to)}"]`);
  if (!next) return;
  next.classList.add('active');
  next.setAttribute('aria-selected', 'true');
  next.scrollIntoView?.({ block: 'nearest' });
  announceActiveItem(list, field, to);
}
