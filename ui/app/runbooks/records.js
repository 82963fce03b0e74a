// How one run and its step records are drawn: status icons, the model chip,
// the cost, and a step's output as sanitised Markdown.
import { escapeHtml as esc } from '../core/text.js';
import { renderedContentHost } from '../core/sanitize.js';
import { renderMarkdown } from '../core/sanitize.js';
import { costText, shortRelativeTime, triggerSource } from './rules.js';
import { callRunbookHook } from './hooks.js';

const STEP_ICONS = {
  succeeded: 'check-circle-fill', failed: 'x-circle-fill', stopped: 'stop-circle-fill', skipped: 'dash-circle',
};

export function statusIcon(status) {
  if (status === 'running') return '<span class="rbk-spinner" aria-hidden="true"></span>';
  return `<i class="bi bi-${STEP_ICONS[status] || 'circle'} rbk-status-${esc(status || 'none')}"></i>`;
}

export function modelChip(model) {
  if (!model) return '';
  const named = callRunbookHook('modelName', model);
  const name = named || String(model).split('/').pop();
  const icon = callRunbookHook('modelIcon', model) || '';
  return `<span class="rbk-chip rbk-chip-model" title="Model: ${esc(model)}">${icon}${esc(name)}</span>`;
}

export function costChip(micros) {
  const text = costText(micros);
  return `<span class="rbk-cost" title="Cost: ${esc(text)}">${esc(text)}</span>`;
}

// Markdown that arrives from agents: sanitised, links open in the browser.
export function outputMarkup(markdown) {
  return renderedContentHost(renderMarkdown(markdown), 'rbk-output');
}

export function stepRecordMarkup(step, expanded) {
  const title = step.task_title || step.task_id || 'Task';
  const hasOutput = Boolean(step.result_summary);
  return `<div class="rbk-record" data-rbk-record="${esc(step.id)}">
    <div class="rbk-record-line">${statusIcon(step.status)}<span class="rbk-record-title">${esc(title)}</span>${modelChip(step.model)}${costChip(step.cost_micros)}
      ${hasOutput ? `<button type="button" class="rbk-link-btn" data-rbk-output="${esc(step.id)}">${expanded ? 'Hide output' : 'View output'}</button>` : ''}</div>
    ${hasOutput && expanded ? outputMarkup(step.result_summary) : ''}
    ${step.error ? `<div class="rbk-error">${esc(step.error)}</div>` : ''}
  </div>`;
}

export function runRowMarkup(run, now = Date.now()) {
  const source = triggerSource(run.trigger_source);
  const when = run.created_at
    ? `<span title="${esc(new Date(run.created_at).toLocaleString())}">${esc(shortRelativeTime(run.created_at, now))}</span>` : '';
  return `<div class="rbk-run-row" role="button" tabindex="0" data-rbk-run="${esc(run.id)}">
    ${statusIcon(run.status)}<span class="rbk-run-status">${esc(run.status)}</span>
    <span class="rbk-run-source" title="Triggered by ${esc(source.label)}"><i class="bi bi-${source.icon}"></i>${esc(source.label)}</span>
    ${when}${costChip(run.cost_micros)}
    ${run.public_id ? `<span class="rbk-mono rbk-public-id" title="Click to copy: ${esc(run.public_id)}" data-rbk-copy-id="${esc(run.public_id)}">${esc(run.public_id)}</span>` : ''}
    <i class="bi bi-chevron-down rbk-caret"></i>
  </div>`;
}
