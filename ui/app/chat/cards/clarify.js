// The clarify card: the assistant's plan and its multiple-choice
// questions; the user's picks are sent back as one message.
import { escapeHtml } from '../../core/text.js';
import { focusComposer } from '../composer.js';
import { clarifyAnswerText, isPicked, pickOption } from './text-rules.js';
import { isSending, messageAt, patchMessage, redrawCards } from './card-state.js';
import { useSuggestion } from './suggestions.js';

const questionsOf = (clarify) => (Array.isArray(clarify?.questions) ? clarify.questions : []);
const optionsOf = (q) => (Array.isArray(q?.options) ? q.options : []);

export function clarifyMarkup(msg, i) {
  const c = msg.clarify;
  if (!c || typeof c !== 'object') return '';
  const plan = typeof c.plan === 'string' ? c.plan : '';
  const questions = questionsOf(c);
  if (!plan && !questions.length) return '';
  let out = '<div class="qc-clarify">';
  if (plan) out += `<div class="qc-clarify-plan"><i class="bi bi-clipboard-check"></i><span>${escapeHtml(plan)}</span></div>`;
  questions.forEach((q, qi) => {
    out += `<div class="qc-clarify-q"><div class="qc-clarify-text">${qi + 1}. ${escapeHtml(q?.question)}`;
    if (q?.multi === true) out += ' <span class="qc-clarify-multi">(select all that apply)</span>';
    out += '</div><div class="qc-clarify-opts">';
    optionsOf(q).forEach((o, oi) => {
      const sel = isPicked(msg.clarifyPicks, qi, o) ? ' sel' : '';
      out += `<button type="button" class="qc-clarify-opt${sel}" onclick="quickChatClarifyPick(${i}, ${qi}, ${oi})">${escapeHtml(o)}</button>`;
    });
    out += '</div></div>';
  });
  out += '<div class="qc-clarify-actions">'
    + `<button type="button" class="qc-clarify-send" onclick="quickChatClarifySend(${i})">Send answers</button>`
    + (plan ? `<button type="button" class="qc-clarify-build" onclick="quickChatClarifyBuild(${i})">Build it</button>` : '')
    + '</div></div>';
  return out;
}

export function quickChatClarifyPick(msgIndex, qIndex, optionIndex) {
  const msg = messageAt(msgIndex);
  const q = questionsOf(msg?.clarify)[Number(qIndex)];
  const options = optionsOf(q);
  if (!q || Number(optionIndex) >= options.length) return;
  patchMessage(msgIndex, { clarifyPicks: pickOption(msg.clarifyPicks, Number(qIndex), options[Number(optionIndex)], q.multi === true) });
  redrawCards();
}

export function quickChatClarifySend(msgIndex) {
  if (isSending()) return;
  const msg = messageAt(msgIndex);
  const text = clarifyAnswerText(questionsOf(msg?.clarify), msg?.clarifyPicks);
  if (!text) {
    focusComposer();
    return;
  }
  useSuggestion(text);
}

export function quickChatClarifyBuild() {
  useSuggestion('Approved — build it');
}
