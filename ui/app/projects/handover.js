// Starting a project with the service's project-creation agent: the project
// is created, then a chat with the agent, and the chat takes over with the
// user's text as its first message.
import { callHandler } from '../core/registry.js';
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

// Hands the new conversation to the chat and sends the message there.
export function handOverToChat(conversation, projectId, message) {
  return callHandler('quickChatStartWith', {
    conversation: {
      id: conversation.id,
      agent_id: conversation.agent_id || WIZARD_AGENT,
      agent_context: conversation.agent_context && typeof conversation.agent_context === 'object'
        ? conversation.agent_context
        : { projectId },
    },
    message,
  });
}
