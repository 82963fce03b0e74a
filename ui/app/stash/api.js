// The stash's service calls. They report a failure at once (no session retry).
import { stashRequest } from '../core/proxy.js';
import { listPath, itemPath } from './logic.js';

export const fetchList = (filters) => stashRequest('GET', listPath(filters));
export const fetchItem = (id) => stashRequest('GET', itemPath(id));

export function addItem({ url, note, tags, projectId }) {
  const body = {};
  if (url) body.url = url;
  if (note) body.note = note;
  if (tags) body.tags = tags;
  if (projectId) body.projectId = projectId;
  body.source = 'desktop';
  return stashRequest('POST', '/app/stash', body);
}

export const saveItem = (id, note, tags) => stashRequest('PATCH', itemPath(id), { note, tags });
export const setPublic = (id, isPublic) => stashRequest('POST', itemPath(id, '/public'), { public: isPublic });
export const deleteItem = (id) => stashRequest('DELETE', itemPath(id));
export const fetchPublicProfile = () => stashRequest('GET', '/app/me/public-profile');
