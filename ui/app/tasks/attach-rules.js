// Attachment arithmetic: the 50-file limit and the texts that count.
export const MAX_ATTACHMENTS = 50;

export const freePlaces = (taken, max = MAX_ATTACHMENTS) => Math.max(0, max - (Number(taken) || 0));

const s = (n) => (n === 1 ? '' : 's');
export const filesSummary = (n) => (n > 0 ? `${n} file${s(n)}` : '');
export const limitText = () => `A task can have at most ${MAX_ATTACHMENTS} attachments.`;
export const onlyMoreText = (n) => `Only ${n} more attachment${s(n)} can be added (max ${MAX_ATTACHMENTS}).`;
export const alreadyText = (n) => (n === 1 ? 'One file was already attached to this task.' : `${n} files were already attached to this task.`);
export const busyText = (verb, n) => `${verb} ${n} file${s(n)}…`;
export const failedUploadText = (n) => `${n} file${s(n)} failed to upload.`;

// The first paths that fit, and whether some were left out.
export function pathsThatFit(paths, free) {
  const list = (Array.isArray(paths) ? paths : [paths]).filter((p) => typeof p === 'string' && p);
  return { paths: list.slice(0, free), cut: list.length > free };
}

// An uploaded entry counts only with a file id.
export const uploadedWithId = (uploaded) => (Array.isArray(uploaded) ? uploaded : []).filter((f) => f && f.id !== undefined && f.id !== null && String(f.id) !== '');

export function stage(staged, file, source) {
  const id = String(file?.id ?? file?.vaultry_entry_id ?? '');
  if (!id || staged.some((x) => String(x.vaultry_entry_id) === id)) return staged;
  return [...staged, { vaultry_entry_id: id, filename: file.filename || 'file', file_size_formatted: file.file_size_formatted ?? '', mime_type: file.mime_type ?? '', source }];
}

// Opening names that run code only reveal them in the file manager.
export const revealedText = (name) => `${name} can run code, so it wasn't opened automatically — it's been revealed in your file manager. Open it yourself only if you trust it.`;
