// Markup of the message list, one row per message record. Every value from
// the service or the user is escaped; Markdown goes through the one
// renderer; the streaming bubble is left empty here and filled in place
// (live-patch.js) once the markup is placed.
import { escapeHtml } from '../core/text.js';
import { renderMarkdown } from '../core/sanitize.js';
import { MARKDOWN_HOST_ATTR } from '../core/markup.js';
import { textToChipsMarkup } from '../core/mentions.js';
import { cardsMarkup, FINAL_CARDS, ROW_CARDS, STREAMING_CARDS } from './cards.js';
import { costText, fileIcon, modelShortName } from './format.js';
import { providerIconMarkup } from './model-icons.js';
import { workLogOpen, workSummary } from './reply-rules.js';

// Nine dots pulsing one after another: the reply is still arriving.
const SPINNER_DELAYS = [0, 300, 800, 100, 600, 400, 700, 500, 200];
export const LIVE_SPINNER = `<svg class="qc-live-spinner" viewBox="0 0 14 14" width="14" height="14" aria-hidden="true">${
  SPINNER_DELAYS.map((d, i) => `<circle cx="${2 + (i % 3) * 5}" cy="${2 + Math.floor(i / 3) * 5}" r="1.5" style="animation-delay:${d}ms"/>`).join('')
}</svg>`;

const TYPING = '<span class="qc-typing"><span></span><span></span><span></span></span>';

function iconButton(cls, title, icon, call) {
  return `<button type="button" class="${cls}" title="${escapeHtml(title)}" aria-label="${escapeHtml(title)}" onclick="${call}"><i class="bi ${icon}"></i></button>`;
}

function attachmentsMarkup(attachments) {
  if (!Array.isArray(attachments) || !attachments.length) return '';
  return `<div class="qc-msg-atts">${attachments.map((a) => {
    const name = a?.name || 'file';
    return `<button type="button" class="qc-att-file" data-file-id="${escapeHtml(a?.fileId)}" data-file-name="${escapeHtml(name)}" onclick="quickChatOpenAttachment(this.dataset.fileId, this.dataset.fileName)">`
      + `<i class="bi ${fileIcon(a?.mimeType, name)}"></i><span class="qc-att-name">${escapeHtml(name)}</span>`
      + (a?.fileSizeFormatted ? `<span class="qc-att-size">${escapeHtml(a.fileSizeFormatted)}</span>` : '')
      + '</button>';
  }).join('')}</div>`;
}

function userRow(msg, i, ctx) {
  const other = ctx.participantId && msg.author_participant_id && msg.author_participant_id !== ctx.participantId;
  const mentions = Array.isArray(msg.mentions) ? msg.mentions : [];
  const text = typeof msg.content === 'string' ? msg.content : '';
  const hasBubble = text.trim() !== '' || mentions.length > 0;
  let out = `<div class="qc-row user${other ? ' other' : ''}" data-msg-idx="${i}">`;
  if (other) out += `<div class="qc-author-label">${escapeHtml(msg.author_name)}</div>`;
  if (hasBubble) out += `<div class="qc-bubble">${mentions.length ? textToChipsMarkup(text, mentions) : escapeHtml(text)}</div>`;
  out += attachmentsMarkup(msg.attachments);
  if (hasBubble && !other) {
    out += '<div class="qc-user-actions">'
      + iconButton('qc-act', 'Copy message', 'bi-clipboard', `quickChatCopyMessage(${i}, this)`)
      + iconButton('qc-act', 'Save as template', 'bi-bookmark-plus', `quickChatSaveAsTemplate(${i})`)
      + (msg.id ? iconButton('qc-act', 'Delete message', 'bi-trash', `quickChatDeleteMessage(${i}, this)`) : '')
      + '</div>';
  }
  return `${out}</div>`;
}

function thinkingMarkup(msg, live) {
  if (!msg.reasoning) return '';
  const summary = live
    ? '<i class="bi bi-stars"></i> <span class="qc-thinking-shimmer">Thinking…</span>'
    : '<i class="bi bi-stars"></i> <span>Thoughts</span>';
  return `<details class="qc-thinking"${live ? ' open' : ''}><summary>${summary}</summary>`
    + `<div class="qc-thinking-body${live ? ' qc-thinking-live' : ''}">${escapeHtml(msg.reasoning)}${live ? LIVE_SPINNER : ''}</div></details>`;
}

function workMarkup(msg, i, live, now) {
  if (!Array.isArray(msg.work) || !msg.work.length) return '';
  const open = workLogOpen(msg, live);
  const { label, last } = workSummary(msg, live);
  let summary = `<i class="bi bi-tools"></i> <span class="qc-work-label${live ? ' qc-thinking-shimmer' : ''}">${escapeHtml(label)}</span>`;
  if (last) summary += `<span class="qc-work-last">${escapeHtml(last)}</span>`;
  if (live) summary += `<span class="qc-work-timer" data-start="${escapeHtml(msg.workStart || now)}">0:00</span>`;
  return `<details class="qc-work" data-work-idx="${i}"${open ? ' open' : ''}><summary>${summary}</summary>`
    + `<div class="qc-work-body${live ? ' qc-work-live' : ''}">${msg.work.map((w) => escapeHtml(w)).join('<br>')}${live ? LIVE_SPINNER : ''}</div></details>`;
}

function workingMarkup(msg) {
  if (!msg.working) return '';
  return `<div class="qc-working">${TYPING}<span class="qc-working-label">${escapeHtml(msg.working || 'Working…')}</span></div>`;
}

function modelChip(msg, ctx) {
  if (!msg.model) return '';
  const name = ctx.modelName(msg.model);
  const shown = name && name !== msg.model ? name : modelShortName(msg.model);
  return `<span class="qc-model-chip" title="${escapeHtml(`Model: ${msg.model}`)}">${providerIconMarkup(msg.model)}<span>${escapeHtml(shown)}</span></span>`;
}

// A turn's cost (the task editor's run shows it too); nothing without one.
export function costPillMarkup(micros) {
  if (micros === undefined || micros === null) return '';
  const text = costText(micros);
  return `<span class="qc-cost-pill" title="${escapeHtml(`Cost: ${text}`)}">${escapeHtml(text)}</span>`;
}

const costPill = (msg) => costPillMarkup(msg.cost_micros);

function replyActions(msg, i) {
  return '<div class="qc-msg-actions">'
    + iconButton('qc-act', 'Copy response', 'bi-clipboard', `quickChatCopy(${i}, this)`)
    + iconButton('qc-act', 'Create task from this reply', 'bi-check2-square', `quickChatCreateTaskFromMsg(${i}, this)`)
    + iconButton('qc-act', 'Save as page from this reply', 'bi-file-earmark-text', `quickChatCreatePageFromMsg(${i}, this)`)
    + (msg.id ? iconButton('qc-act', 'Share this response', 'bi-share', `quickChatShareMessage(${i})`) : '')
    + (msg.id ? iconButton('qc-act', 'Delete message', 'bi-trash', `quickChatDeleteMessage(${i}, this)`) : '')
    + '</div>';
}

function assistantRow(msg, i, ctx) {
  if (msg.pending) {
    return `<div class="qc-row assistant" data-msg-idx="${i}"><div class="qc-ai-wrap"><div class="qc-bubble">${TYPING}</div></div></div>`;
  }
  if (msg.failed) {
    return `<div class="qc-row assistant" data-msg-idx="${i}"><div class="qc-ai-wrap"><div class="qc-bubble failed">`
      + `${escapeHtml(msg.content || 'Could not get a response.')}`
      + '<button type="button" class="qc-retry" onclick="quickChatRetry()">Retry</button></div></div></div>';
  }
  if (msg.streaming) {
    const live = !msg.content;
    let body = thinkingMarkup(msg, live);
    if (msg.content) body += `<div class="qc-bubble qc-md qc-streaming" data-md-idx="${i}"${ctx.reuse?.(i, msg) ? ' data-qc-reuse' : ''} ${MARKDOWN_HOST_ATTR}></div>`;
    else if (!msg.reasoning && !msg.working && !(msg.work && msg.work.length)) body += `<div class="qc-bubble">${TYPING}</div>`;
    body += workMarkup(msg, i, live, ctx.now);
    body += workingMarkup(msg);
    body += cardsMarkup(STREAMING_CARDS, msg, i);
    return `<div class="qc-row assistant" data-msg-idx="${i}"><div class="qc-ai-wrap">${body}</div></div>`;
  }
  let body = thinkingMarkup(msg, false);
  // A reply already drawn with this text keeps its element (list-view.js).
  body += ctx.reuse?.(i, msg)
    ? `<div class="qc-bubble qc-md" data-md-idx="${i}" data-qc-reuse ${MARKDOWN_HOST_ATTR}></div>`
    : `<div class="qc-bubble qc-md" data-md-idx="${i}" ${MARKDOWN_HOST_ATTR}>${renderMarkdown(msg.content || '')}</div>`;
  body += workMarkup(msg, i, false, ctx.now);
  body += `<div class="qc-reply-foot">${replyActions(msg, i)}${modelChip(msg, ctx)}${costPill(msg)}</div>`;
  body += cardsMarkup(FINAL_CARDS, msg, i);
  return `<div class="qc-row assistant" data-msg-idx="${i}"><div class="qc-ai-wrap">${body}</div>${cardsMarkup(ROW_CARDS, msg, i)}</div>`;
}

export function emptyListMarkup(loading) {
  if (loading) return '<div class="qc-empty"><div class="qc-spinner" role="status" aria-label="Loading"></div></div>';
  return '<div class="qc-empty"><i class="bi bi-chat-dots"></i><div>Ask Corvane anything — try "list my files".</div></div>';
}

// ctx: {participantId, modelName(id), now, reuse(index, msg) -> the reply's drawn element stays}.
export function messageListMarkup(messages, loading, ctx) {
  if (!messages.length) return emptyListMarkup(loading);
  return messages.map((m, i) => (m.role === 'user' ? userRow(m, i, ctx) : assistantRow(m, i, ctx))).join('');
}
