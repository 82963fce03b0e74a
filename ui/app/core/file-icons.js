// The icon of a file by its content type, wherever a file is listed.
export function fileIconClass(mime) {
  const t = typeof mime === 'string' ? mime.toLowerCase() : '';
  if (!t) return 'bi-file-earmark';
  if (t.startsWith('image/')) return 'bi-file-earmark-image';
  if (t.startsWith('video/')) return 'bi-file-earmark-play';
  if (t.startsWith('audio/')) return 'bi-file-earmark-music';
  if (t === 'application/pdf') return 'bi-file-earmark-pdf';
  if (['spreadsheet', 'excel', 'csv'].some((w) => t.includes(w))) return 'bi-file-earmark-spreadsheet';
  if (['word', 'document'].some((w) => t.includes(w))) return 'bi-file-earmark-word';
  if (['zip', 'compressed', 'tar'].some((w) => t.includes(w))) return 'bi-file-earmark-zip';
  if (t.startsWith('text/')) return 'bi-file-earmark-text';
  return 'bi-file-earmark';
}
