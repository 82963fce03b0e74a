// The GitHub prompts: link the account, or connect it or add a
// repository, on the service's settings page in the browser.
import { escapeHtml } from '../../core/text.js';
import { openExternalUrl } from '../../core/external.js';
import { DEFAULT_SERVICE_URL } from '../../core/service-address.js';
import { githubLinkLabel, githubLinkUrl, githubSetupLabel, githubSetupUrl } from './text-rules.js';
import { messageAt } from './card-state.js';

const button = (label, call) => `<div class="qc-suggestions"><button type="button" class="qc-suggest qc-connect" onclick="${call}"><i class="bi bi-github"></i> ${escapeHtml(label)}</button></div>`;

export function githubLinkMarkup(msg, i) {
  if (!msg.githubLink || typeof msg.githubLink !== 'object') return '';
  return button(githubLinkLabel(msg.githubLink), `quickChatOpenGithubLink(${i})`);
}

export function githubSetupMarkup(msg, i) {
  if (!msg.githubSetup?.mode) return '';
  return button(githubSetupLabel(msg.githubSetup), `quickChatOpenGithubSetup(${i})`);
}

function open(url) {
  if (url) openExternalUrl(url);
}

export function quickChatOpenGithubLink(msgIndex) {
  const link = messageAt(msgIndex)?.githubLink;
  if (link) open(githubLinkUrl(link, DEFAULT_SERVICE_URL));
}

export function quickChatOpenGithubSetup(msgIndex) {
  const setup = messageAt(msgIndex)?.githubSetup;
  if (setup) open(githubSetupUrl(setup, DEFAULT_SERVICE_URL));
}
