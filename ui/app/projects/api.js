// The projects' service calls: they report a failure at once (no session retry).
import {
  projectsRequest, projectTemplatesRequest, quickChatRequest, tasksRequest, pagesRequest, stashRequest,
} from '../core/proxy.js';
import { invoke } from '../bridge.js';

const pid = (id) => encodeURIComponent(id);

export const fetchProjects = () => projectsRequest('GET', '/app/projects');
export const fetchDashboard = (id) => projectsRequest('GET', `/app/projects/${pid(id)}`);
export const createProject = (body) => projectsRequest('POST', '/app/projects', body);
export const editProject = (id, body) => projectsRequest('PUT', `/app/projects/${pid(id)}`, body);
export const deleteProject = (id, deleteItems) => projectsRequest('DELETE', `/app/projects/${pid(id)}`, { deleteItems });
export const assignItem = (itemType, itemId, projectId) => projectsRequest('POST', '/app/projects/assign', { itemType, itemId, projectId });

const stashPath = (projectId, itemId) => `/app/projects/${pid(projectId)}/stash/${pid(itemId)}`;
export const stashIn = (projectId, itemId) => projectsRequest('POST', stashPath(projectId, itemId));
export const stashOut = (projectId, itemId) => projectsRequest('DELETE', stashPath(projectId, itemId));

export const fetchTemplates = () => projectTemplatesRequest('GET', '/app/project-templates');
export const createConversation = (body) => quickChatRequest('POST', '/app/quick-chat/conversations', body);

// The lists the add dialog picks from, each read from its own answer key.
export const SOURCES = {
  task: { load: () => tasksRequest('GET', '/app/tasks'), key: 'tasks' },
  page: { load: () => pagesRequest('GET', '/app/pages'), key: 'pages' },
  file: { load: () => invoke('list_vaultry_files', {}), key: 'files' },
  chat: { load: () => quickChatRequest('GET', '/app/quick-chat/conversations'), key: 'conversations' },
  stash: { load: () => stashRequest('GET', '/app/stash'), key: 'items' },
};

export async function loadSource(type) {
  const source = SOURCES[type];
  const answer = await source.load();
  const items = answer?.[source.key];
  return Array.isArray(items) ? items.filter((x) => x && typeof x === 'object') : [];
}
