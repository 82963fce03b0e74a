// The Upload panel: a drop zone and the native file picker. Files dropped
// on the window arrive with their paths through the shell's "file-drop"
// event, so the zone's own drop only ends the highlight.
import { openDialog, errorText } from '../bridge.js';
import { showToast } from '../core/toast.js';
import { uploadPaths, uploadFileObjects } from './uploads.js';

export function renderUploadPanel() {
  return `
<div class="upload-panel">
  <h2 class="panel-title">Upload Files</h2>
  <p class="panel-subtitle">Select or drag &amp; drop files to share with your agent via Files.</p>
  <div id="drop-zone-upload" class="drop-zone" role="button" tabindex="0"
       ondragover="handleDragOverUpload(event)" ondragleave="handleDragLeaveUpload(event)" ondrop="handleDropUpload(event)"
       onclick="triggerFilePickerUpload()">
    <div class="drop-zone-icon"><i class="bi bi-cloud-upload"></i></div>
    <div class="drop-zone-text">Drop files here</div>
    <div class="drop-zone-hint">or click to browse</div>
  </div>
</div>`;
}

function mark(event, on) {
  event?.currentTarget?.classList?.toggle('drag-over', on);
}

export function handleDragOverUpload(event) {
  event?.preventDefault();
  mark(event, true);
}

export function handleDragLeaveUpload(event) {
  mark(event, false);
}

export function handleDropUpload(event) {
  event?.preventDefault();
  mark(event, false);
}

export async function triggerFilePickerUpload() {
  let chosen;
  try {
    chosen = await openDialog({ multiple: true, title: 'Choose files to upload to Files' });
  } catch (e) {
    showToast(`Could not open file picker: ${errorText(e)}`, 'error');
    return;
  }
  const paths = Array.isArray(chosen) ? chosen : typeof chosen === 'string' ? [chosen] : [];
  if (paths.length) await uploadPaths(paths, { fromUploadPanel: true });
}

// The generic drop zone `drop-zone` and the hidden `file-input`: files the
// page gets as objects.
export const handleDragOver = handleDragOverUpload;
export const handleDragLeave = handleDragLeaveUpload;

export function handleDrop(event) {
  event?.preventDefault();
  mark(event, false);
  const files = event?.dataTransfer?.files;
  if (files && files.length) return uploadFileObjects(files);
  return undefined;
}

export function triggerFilePicker() {
  document.getElementById('file-input')?.click();
}
