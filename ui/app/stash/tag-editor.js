// A tag editor: chips with a remove button, and an input where Enter or ","
// adds the typed tag. "zone" names which list it edits ("compose" or "detail").
import { escapeHtml } from '../core/text.js';

export function tagEditorMarkup(zone, tags) {
  const chips = tags.map((t, i) => `<span class="st-tag">${escapeHtml(t)}<button type="button" class="st-tag-x" data-st-tagremove="${i}" title="Remove tag" aria-label="Remove tag ${escapeHtml(t)}">×</button></span>`).join('');
  return `<div class="st-tageditor" data-st-tagzone="${zone}">${chips}<input type="text" class="st-taginput" data-st-taginput="${zone}" placeholder="Add a tag…" maxlength="200" autocomplete="off"></div>`;
}
