// Starting a project with the service's project-creation agent: the project
// is created, then a chat with the agent, and the chat takes over with the
// user's text as its first message.
import { callHandler } from '../core/registry.js';
import { chatStore, putComposerText } from '../chat/index.js';
import * as api from './api.js';

export const WIZARD_AGENT = 'project-creation';

const idOf = (answer, key) => {
  const v = answer?.[key];
  return v && typeof v === 'object' && v.id !== undefined && v.id !== null && v.id !== '' ? v : null;
};

// One start attempt's memory: a retry after a failed chat step reuses the
// project the first attempt created (updated to what is typed now) instead of
// creating a second one.
export function createStartMemo() {
  return { project: null, name: null, description: null };
}

export async function ensureProject(memo, { name, description }, { noIdError }) {
  if (memo.project) {
    if (memo.name !== name || memo.description !== description) {
      try {
        await api.editProject(memo.project.id, { name, description });
      } catch (error) {
        // The earlier project is gone or cannot be changed: the next try starts afresh.
        Object.assign(memo, createStartMemo());
        throw error;
      }
      memo.name = name;
      memo.description = description;
    }
    return memo.project;
  }
  const project = idOf(await api.createProject({ name, description }), 'project');
  if (!project) throw new Error(noIdError);
  Object.assign(memo, { project, name, description });
  return project;
}

export async function startWizardChat(body, { noIdError }) {
  const conversation = idOf(await api.createConversation(body), 'conversation');
  if (!conversation) throw new Error(noIdError);
  return conversation;
}

// Starts a chat with a first message: a new chat, or one the service has
// just created (with its agent), which becomes the chat's current
// conversation. The chat panel shows and the message is sent at once.
export function startChatWith(message, conversation = null) {
  callHandler('quickChatNew');
  if (conversation) {
    chatStore.set({ conversationId: conversation.id, agentId: conversation.agent_id, agentContext: conversation.agent_context });
  }
  putComposerText(message);
  return callHandler('quickChatSend');
}

// Hands the project-creation agent's new conversation to the chat.
export function handOverToChat(conversation, projectId, message) {
  return startChatWith(message, {
    id: conversation.id,
    agent_id: conversation.agent_id || WIZARD_AGENT,
    agent_context: conversation.agent_context && typeof conversation.agent_context === 'object'
      ? conversation.agent_context
      : { projectId },
  });
}
