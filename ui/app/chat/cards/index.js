// The agent-action cards: each kind's renderer in the message list, the
// frames viewer and the sponsored-card impressions, and the handlers the
// cards' markup calls. The chat registers these handlers with its own.
import { registerCardRenderer } from '../cards.js';
import { setChatHooks } from '../hooks.js';
import { quickChatUseSuggestionAt, suggestionsMarkup, useSuggestion } from './suggestions.js';
import { clarifyMarkup, quickChatClarifyBuild, quickChatClarifyPick, quickChatClarifySend } from './clarify.js';
import { framesMarkup, quickChatShotExpired } from './frames.js';
import { framesViewerAdd, quickChatFramesStep, quickChatOpenFrames } from './frames-viewer.js';
import { quickChatBrowserTakeover, quickChatBrowserTakeoverDone, takeoverMarkup } from './takeover.js';
import { mcpChoiceMarkup, quickChatMcpChoice } from './mcp-choice.js';
import { githubLinkMarkup, githubSetupMarkup, quickChatOpenGithubLink, quickChatOpenGithubSetup } from './github.js';
import {
  pagesCreatedMarkup, quickChatCopyPageLink, quickChatCopyTaskId, quickChatOpenPage, quickChatOpenProject, quickChatOpenTask, tasksCreatedMarkup,
} from './created-items.js';
import { quickChatTaskPropCreate, quickChatTaskPropDelete, taskProposalMarkup } from './task-proposal.js';
import { quickChatOpenRunbook, quickChatRbkPropCreate, quickChatRbkPropEdit, runbookProposalMarkup } from './runbook-proposal.js';
import {
  adMarkup, quickChatBeginAdUpgradeCheckout, quickChatOpenAdClickUrl, quickChatShowAdSponsorInfo, quickChatShowAdUpgrade, quickChatSubmitAdFeedback,
} from './sponsored.js';
import { sponsoredImpressions } from './sponsored-impressions.js';

export { useSuggestion };

const RENDERERS = {
  clarify: clarifyMarkup,
  suggestions: suggestionsMarkup,
  frames: framesMarkup,
  takeover: takeoverMarkup,
  mcpToolChoice: mcpChoiceMarkup,
  githubLink: githubLinkMarkup,
  githubSetup: githubSetupMarkup,
  tasksCreated: tasksCreatedMarkup,
  pagesCreated: pagesCreatedMarkup,
  taskProposal: taskProposalMarkup,
  runbookProposal: runbookProposalMarkup,
  ad: adMarkup,
};
for (const [kind, render] of Object.entries(RENDERERS)) registerCardRenderer(kind, render);

setChatHooks({ sponsoredImpressions, framesViewerAdd });

export const cardHandlers = {
  quickChatUseSuggestion: useSuggestion,
  quickChatUseSuggestionAt,
  quickChatClarifyPick, quickChatClarifySend, quickChatClarifyBuild,
  quickChatOpenFrames, quickChatFramesStep, quickChatShotExpired,
  quickChatBrowserTakeover, quickChatBrowserTakeoverDone,
  quickChatMcpChoice,
  quickChatOpenGithubLink, quickChatOpenGithubSetup,
  quickChatOpenTask, quickChatCopyTaskId, quickChatOpenPage, quickChatCopyPageLink, quickChatOpenProject,
  quickChatTaskPropDelete, quickChatTaskPropCreate,
  quickChatRbkPropEdit, quickChatRbkPropCreate, quickChatOpenRunbook,
  quickChatOpenAdClickUrl, quickChatSubmitAdFeedback, quickChatShowAdSponsorInfo, quickChatShowAdUpgrade, quickChatBeginAdUpgradeCheckout,
};
