// Every way a file reaches the store: by path through the native upload
// (picker, drop on the window, watched folders, links and command lines,
// after the user confirms the last two), and, for files the page holds
// without a path, through the agent inbox.
import { invoke, errorText } from '../bridge.js';
import { pageState } from '../core/state.js';
import { showToast } from '../core/toast.js';
import { trackEvent } from '../core/analytics.js';
import { openGenericConfirm } from '../core/modal.js';
import { renderPanel, switchPanel } from '../shell/panels.js';
import { desktopAlert, readNotificationPrefs } from '../alerts/index.js';
import { firstDelivery } from '../core/link-echo.js';
import {
  cleanPaths, progressNotices, sendingText, uploadConfirmMessage, uploadFailureText, uploadLinkPaths, uploadSummary,
  UPLOAD_CONFIRM_TITLE,
} from './upload-rules.js';

// After an upload the Files list shows the new files. An upload the user
// started from the Upload panel moves on to the Files panel; any other
// upload refreshes the Files panel only when it is the one shown, and
// never replaces a panel the user is working in.
function afterUpload(fromUploadPanel) {
  if (fromUploadPanel && pageState.panel === 'upload') switchPanel('files');
  else if (pageState.panel === 'files') renderPanel('files');
}

// Uploads local files by path. `fromUploadPanel`: the user picked or
// dropped them on the Upload panel.
export async function uploadPaths(paths, { fromUploadPanel = false } = {}) {
  const list = cleanPaths(paths);
  if (!list.length) return null;
  if (!pageState.token) {
    showToast('Please sign in first to upload files', 'warn');
    return null;
  }
  showToast(sendingText(list.length), 'info');
  try {
    const result = await invoke('upload_to_vaultry', { paths: list });
    const summary = uploadSummary(result, list.length);
    if (result?.ok) trackEvent('desktop_vaultry_upload', { count: summary.count });
    showToast(summary.text, summary.kind);
    afterUpload(fromUploadPanel);
    return result;
  } catch (e) {
    showToast(uploadFailureText(errorText(e)), 'error');
    afterUpload(fromUploadPanel);
    return null;
  }
}

// "vaultry-upload-progress": one event per state of each file.
export function handleUploadProgress(payload) {
  const { toast, alert } = progressNotices(payload);
  const prefs = readNotificationPrefs();
  if (toast && prefs.inAppToasts) showToast(toast.text, toast.kind);
  if (alert && prefs.uploadResults) desktopAlert(alert.title, alert.body);
}

// "folder-watcher-file-detected": a new file in a watched folder uploads
// without asking.
export function handleWatchedFileDetected(payload) {
  const path = payload?.path;
  if (typeof path !== 'string' || !path) return;
  const name = payload.filename || path;
  console.log('[BF] Folder watcher detected new file:', name);
  showToast(`Auto-uploading ${name}…`, 'info');
  uploadPaths([path]);
}

// The shell's "file-drop": files dropped on the window upload while the
// Upload panel is shown.
export function handleFileDrop(payload) {
  const paths = cleanPaths(payload?.paths);
  if (paths.length && pageState.panel === 'upload') uploadPaths(paths, { fromUploadPanel: true });
}

// Paths named from outside the page upload only after the user agrees.
export function confirmUploadPaths(paths) {
  const list = cleanPaths(paths);
  if (!list.length) return;
  openGenericConfirm(UPLOAD_CONFIRM_TITLE, uploadConfirmMessage(list), () => uploadPaths(list));
}

export function handleUploadLink(url) {
  let paths;
  try {
    paths = uploadLinkPaths(url);
  } catch (e) {
    console.warn('[BF] Failed to parse vaultry deep link:', e);
    return;
  }
  if (paths) confirmUploadPaths(paths);
}

export function handleVaultryDeepLinks(urls) {
  if (!Array.isArray(urls)) return;
  for (const url of urls) {
    if (typeof url === 'string' && firstDelivery(url, 'bf-vaultry-deep-link')) handleUploadLink(url);
  }
}

export function handleVaultryCliUpload(paths) {
  if (Array.isArray(paths) && paths.length) confirmUploadPaths(paths);
}

// ---- files the page holds without a path ----

function base64Of(file) {
  return new Promise((resolve, reject) => {
    const reader = new FileReader();
    reader.onload = () => {
      const url = String(reader.result || '');
      resolve(url.slice(url.indexOf(',') + 1));
    };
    reader.onerror = () => reject(reader.error || new Error('could not read the file'));
    reader.readAsDataURL(file);
  });
}

async function uploadThroughInbox(file) {
  const name = file.name;
  showToast(`Uploading ${name}…`, 'info');
  try {
    const data = await base64Of(file);
    await invoke('submit_to_inbox', {
      payload: {
        source_url: null,
        page_title: name,
        selected_text: `File upload: ${name}`,
        intent: 'vaultry-upload',
        payload: { name, size: file.size, type: file.type, data, source: 'desktop-drop' },
        tags: ['desktop', 'file-upload'],
        notes: null,
      },
    });
    showToast(`Uploaded ${name}`, 'success');
  } catch (e) {
    showToast(`Failed: ${errorText(e)}`, 'error');
  }
}

// Files with a local path go to the native upload together (it streams
// them from disk); the others are read and sent one by one.
export async function uploadFileObjects(files) {
  const all = [...(files || [])];
  const paths = all.map((f) => f?.path).filter((p) => typeof p === 'string' && p);
  const pathless = all.filter((f) => !(typeof f?.path === 'string' && f.path));
  const jobs = [];
  if (paths.length) jobs.push(uploadPaths(paths));
  for (const f of pathless) jobs.push(uploadThroughInbox(f));
  await Promise.all(jobs);
  if (pageState.panel === 'files' || pageState.panel === 'upload') renderPanel(pageState.panel);
}

export function handleFileSelect(event) {
  const input = event?.target;
  const files = input?.files ? [...input.files] : [];
  if (input) input.value = '';
  if (files.length) return uploadFileObjects(files);
  return undefined;
}
