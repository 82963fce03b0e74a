// The watched folders as the page knows them, loaded once signed in.
import { invoke } from '../bridge.js';
import { createStore } from '../core/store.js';

export const watchedFolderStore = createStore({ folders: [] });

export async function loadWatchedFolders() {
  try {
    const folders = await invoke('get_watched_folders', {});
    watchedFolderStore.set({ folders: Array.isArray(folders) ? folders : [] });
  } catch {
    /* the list stays as it was */
  }
}
