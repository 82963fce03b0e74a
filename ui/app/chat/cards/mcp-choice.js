// The MCP tool choice: which server's tool the assistant used for a
// capability, with a switch to another one or back to the assistant's
// own choice, remembered by the service.
import { escapeHtml } from '../../core/text.js';
import { mcpServersRequest } from '../../core/proxy.js';
import { capabilityText, mcpSavedMarkup, switchableAlternatives, toolPreferenceBody } from './text-rules.js';
import { failureText, messageAt, rowIndexOf } from './card-state.js';

// Saved choices keep their confirmation through later redraws.
const saved = new WeakMap(); // choice object -> confirmation markup

const doneMarkup = (icon, inner) => `<div class="qc-mcp-choice-done"><i class="bi ${icon}"></i> <span>${inner}</span></div>`;

function choiceMarkup(choice, k) {
  const alts = switchableAlternatives(choice);
  if (!alts.length) return '';
  if (saved.has(choice)) return doneMarkup('bi-check-lg', saved.get(choice));
  const cap = typeof choice.capability === 'string' ? choice.capability : '';
  const capAttr = escapeHtml(cap);
  let out = `<div class="qc-suggestions qc-mcp-choicegroup" data-mcp-choice="${k}">`
    + `<span class="qc-mcp-choice-label"><i class="bi bi-wrench-adjustable"></i> Used <b>${escapeHtml(choice.chosen.name)}</b> for ${escapeHtml(capabilityText(cap))}. Switch?</span>`;
  for (const a of alts) {
    out += `<button type="button" class="qc-suggest" data-mcp-cap="${capAttr}" data-mcp-mode="pinned" data-mcp-server="${escapeHtml(a.serverId)}"`
      + ` data-mcp-global="${a.isGlobal ? '1' : '0'}" data-mcp-name="${escapeHtml(a.name)}" onclick="quickChatMcpChoice(this)">`
      + `<i class="bi bi-plugin"></i> Use ${escapeHtml(a.name)}</button>`;
  }
  out += `<button type="button" class="qc-suggest" data-mcp-cap="${capAttr}" data-mcp-mode="auto" onclick="quickChatMcpChoice(this)">Let the assistant choose</button>`;
  return `${out}</div>`;
}

export function mcpChoiceMarkup(msg) {
  const list = Array.isArray(msg.mcpToolChoice) ? msg.mcpToolChoice : [];
  return list.map((c, k) => choiceMarkup(c, k)).join('');
}

export async function quickChatMcpChoice(button) {
  const group = button?.closest?.('.qc-mcp-choicegroup');
  if (!group) return;
  const d = button.dataset;
  const mode = d.mcpMode === 'pinned' ? 'pinned' : 'auto';
  const choice = messageAt(rowIndexOf(group))?.mcpToolChoice?.[Number(group.getAttribute('data-mcp-choice'))];
  for (const b of group.querySelectorAll('button')) b.disabled = true;
  let replacement;
  try {
    await mcpServersRequest('POST', '/app/mcp-servers/tool-preference',
      toolPreferenceBody({ capability: d.mcpCap, mode, serverId: d.mcpServer, isGlobal: d.mcpGlobal === '1' }));
    const text = mcpSavedMarkup(mode, d.mcpName, d.mcpCap);
    if (choice && typeof choice === 'object') saved.set(choice, text);
    replacement = doneMarkup('bi-check-lg', text);
  } catch (e) {
    replacement = doneMarkup('bi-exclamation-triangle', escapeHtml(failureText(e) || 'Could not save preference.'));
  }
  if (group.isConnected) group.outerHTML = replacement;
}
