// What an upload says: the paths of an upload link, the question asked
// before uploading paths that came from outside, the summary of a finished
// upload and the toast and desktop alert of each progress event. Pure.

const s = (n) => (n === 1 ? '' : 's');

// The paths named by a corvane://vaultry/upload?paths=… link: split on "|"
// when there is one, else on ","; empty entries dropped. Null when the link
// names none; throws when the link does not parse.
export function uploadLinkPaths(url) {
  const parsed = new URL(String(url));
  const raw = parsed.searchParams.get('paths');
  if (raw === null) return null;
  const parts = raw.includes('|') ? raw.split('|') : raw.split(',');
  const paths = parts.filter((p) => p !== '');
  return paths.length ? paths : null;
}

export function cleanPaths(paths) {
  return Array.isArray(paths) ? paths.filter((p) => typeof p === 'string' && p !== '') : [];
}

export const UPLOAD_CONFIRM_TITLE = 'Upload to Files?';
const LISTED = 10;

export function uploadConfirmMessage(paths) {
  const n = paths.length;
  const lines = [`Something requested that ${n === 1 ? 'this file' : `these ${n} files`} be uploaded to your Files storage:`, ''];
  for (const p of paths.slice(0, LISTED)) lines.push(`• ${p}`);
  if (n > LISTED) lines.push(`…and ${n - LISTED} more`);
  lines.push('', 'Only continue if you started this yourself.');
  return lines.join('\n');
}

export function sendingText(n) {
  return `Sending ${n} file${n > 1 ? 's' : ''} to Files…`;
}

// The toast that ends an upload of n paths: {kind, text}.
export function uploadSummary(result, n) {
  const uploaded = Array.isArray(result?.uploaded) ? result.uploaded.length : 0;
  const failed = Array.isArray(result?.failed) ? result.failed : [];
  if (result?.ok) {
    const k = uploaded || n;
    return { kind: 'success', text: `${k} file${s(k)} uploaded to Files`, count: k };
  }
  if (uploaded > 0) return { kind: 'warn', text: `${uploaded} uploaded, ${failed.length} failed` };
  return { kind: 'error', text: `Upload failed: ${failed[0]?.error || 'unknown error'}` };
}

export function uploadFailureText(error) {
  return String(error).includes('not_authenticated') ? 'Session expired — please sign in again' : `Upload failed: ${error}`;
}

// One "vaultry-upload-progress" payload: the toast (with in-app toasts on)
// and the desktop alert (with upload results on); either may be null.
export function progressNotices(p) {
  const name = p?.filename;
  switch (p?.status) {
    case 'started':
      return { toast: { kind: 'info', text: `Uploading ${name} (${Number(p.index) + 1}/${p.total})...` }, alert: null };
    case 'completed':
      return {
        toast: { kind: 'success', text: `Uploaded ${name}` },
        alert: { title: 'Upload completed', body: name || 'File uploaded' },
      };
    case 'failed':
      return {
        toast: { kind: 'error', text: `Failed: ${name} - ${p.error || 'unknown error'}` },
        alert: { title: 'Upload failed', body: `${name || 'File'}: ${p.error || 'unknown error'}` },
      };
    default:
      return { toast: null, alert: null };
  }
}
