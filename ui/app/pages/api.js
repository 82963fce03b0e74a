// The service calls of the Pages panel. They report a failure at once (no
// session retry); the error's message is the service's words.
import { pagesRequest, themeRequest } from '../core/proxy.js';
import { callHandler } from '../core/registry.js';
import { listPath, pagePath, sortKey } from './rules.js';

const pageOf = (answer) => (answer && typeof answer === 'object' && answer.page && typeof answer.page === 'object' ? answer.page : answer);

export async function listPages(query) {
  const answer = await pagesRequest('GET', listPath(query));
  const pages = Array.isArray(answer?.pages) ? answer.pages.filter((p) => p && typeof p === 'object') : [];
  return { pages, total: typeof answer?.total === 'number' ? answer.total : pages.length };
}

export async function openPage(id) {
  const answer = await pagesRequest('GET', pagePath(id));
  if (!answer?.page || typeof answer.page !== 'object') throw new Error('Page not found');
  return answer.page;
}

export async function createPage(title) {
  const page = pageOf(await pagesRequest('POST', '/app/pages', { title, content: '' }));
  if (!page || page.id === undefined || page.id === null || page.id === '') throw new Error('Create failed');
  return page;
}

export async function savePage(id, { title, content, slug }) {
  return pageOf(await pagesRequest('PUT', pagePath(id), { title: title ?? '', content: content ?? '', slug: slug ?? '' })) || {};
}

export const sharePage = async (id) => pageOf(await pagesRequest('POST', pagePath(id, '/share'))) || {};
export const unsharePage = (id) => pagesRequest('DELETE', pagePath(id, '/share'));
export const makeGlobal = (id) => pagesRequest('PUT', pagePath(id, '/global'));
export const unsetGlobal = (id) => pagesRequest('DELETE', pagePath(id, '/global'));
export const deletePage = (id) => pagesRequest('DELETE', pagePath(id));
export const unshareAll = () => pagesRequest('POST', '/app/pages/share/disable-all');

export async function improveContent(content, title) {
  const answer = await pagesRequest('POST', '/app/pages/improve-content', { content, title });
  return typeof answer?.improved === 'string' ? answer.improved : null;
}

export async function readStoredSort() {
  const answer = await themeRequest('GET', '/app/settings/advanced');
  return sortKey(answer?.advanced_settings?.pages_sort);
}

export function storeSort(key) {
  themeRequest('POST', '/app/settings/advanced', { pages_sort: key }).catch(() => {});
}

// Projects for the filter; any failure is an empty list.
export async function projectsForFilter() {
  try {
    const list = await callHandler('listProjectsForFilter');
    return Array.isArray(list) ? list : [];
  } catch {
    return [];
  }
}
