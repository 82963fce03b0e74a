// Text rules of the chat's small labels: prices, costs, file icons, the
// model's provider, the text-size factor. Pure.

// The cost of a turn from its micros: "Free", "$0.0050", "$0.12".
export function costText(micros) {
  const n = Number(micros);
  if (!Number.isFinite(n) || n <= 0) return 'Free';
  const units = n / 1_000_000;
  return `$${units.toFixed(units < 0.01 ? 4 : 2)}`;
}

// A price per million tokens: $0.50 under 1, $2.5 under 10, $12 above.
export function priceText(p) {
  const n = Number(p);
  if (!Number.isFinite(n) || n <= 0) return '$0';
  if (n < 1) return `$${n.toFixed(2)}`;
  if (n < 10) return `$${n.toFixed(2).replace(/0+$/, '').replace(/\.$/, '')}`;
  return `$${Math.round(n)}`;
}

// "{input} / {output} per 1M", or '' when the model shows no price.
export function modelCostLine(model, showCost) {
  const cost = model?.cost;
  if (!showCost || !cost || cost.free) return '';
  const hasIn = cost.inputPerM !== undefined && cost.inputPerM !== null;
  const hasOut = cost.outputPerM !== undefined && cost.outputPerM !== null;
  if (!hasIn && !hasOut) return '';
  return `${priceText(cost.inputPerM)} / ${priceText(cost.outputPerM)} per 1M`;
}

const FILE_ICONS = [
  ['bi-file-earmark-image', (m) => m.startsWith('image/'), ['png', 'jpg', 'jpeg', 'gif', 'webp', 'svg', 'bmp']],
  ['bi-file-earmark-pdf', (m) => m === 'application/pdf', ['pdf']],
  ['bi-file-earmark-word', (m) => m.includes('word'), ['docx', 'doc']],
  ['bi-file-earmark-spreadsheet', (m) => m.includes('sheet') || m.includes('excel'), ['xlsx', 'xls', 'csv']],
  ['bi-file-earmark-music', (m) => m.startsWith('audio/'), ['mp3', 'wav', 'ogg', 'm4a']],
  ['bi-file-earmark-play', (m) => m.startsWith('video/'), ['mp4', 'mov', 'avi', 'mkv', 'webm']],
  ['bi-file-earmark-zip', (m) => m.includes('zip'), ['zip', 'tar', 'gz', 'rar', '7z']],
  ['bi-file-earmark-code', (m) => m.includes('json'), ['js', 'jsx', 'ts', 'tsx', 'py', 'rb', 'go', 'rs', 'java', 'c', 'cpp', 'h', 'sh', 'html', 'css', 'xml', 'yaml', 'yml']],
  ['bi-file-earmark-text', (m) => m.startsWith('text/'), ['txt', 'md', 'log']],
];

export function fileIcon(mimeType, name) {
  const mime = String(mimeType || '').toLowerCase();
  const n = String(name || '');
  const dot = n.lastIndexOf('.');
  const ext = dot === -1 ? '' : n.slice(dot + 1).toLowerCase();
  const row = FILE_ICONS.find(([, byMime, exts]) => byMime(mime) || exts.includes(ext));
  return row ? row[0] : 'bi-file-earmark';
}

// The last segment of a path after "\" or "/".
export function fileNameOf(path) {
  const parts = String(path || '').split(/[\\/]/);
  return parts[parts.length - 1] || 'file';
}

export const PROVIDERS_WITH_ICON = new Set([
  'amazon', 'anthropic', 'arcee-ai', 'baidu', 'bytedance', 'bytedance-seed', 'cohere', 'deepseek', 'google',
  'ibm-granite', 'inflection', 'liquid', 'meta-llama', 'microsoft', 'minimax', 'mistralai', 'moonshotai', 'nvidia',
  'openai', 'perplexity', 'qwen', 'stepfun', 'tencent', 'x-ai', 'xiaomi', 'z-ai',
]);

export function providerSlug(modelId) {
  return String(modelId || '').split('/')[0].toLowerCase().replace(/^~/, '');
}

// The hue of a provider's letter chip.
export function letterHue(slug) {
  let h = 0;
  for (const ch of String(slug)) h = (h * 31 + ch.codePointAt(0)) % 360;
  return h;
}

// The part of a model id after its last "/".
export const modelShortName = (id) => String(id || '').split('/').pop();

// The chat text-size factor: a number from 0.8 to 1.5, two decimals.
export function normaliseFontScale(value) {
  const n = Number(value);
  if (!Number.isFinite(n) || (typeof value === 'string' && !value.trim()) || value === null) return 1;
  return Math.round(Math.min(1.5, Math.max(0.8, n)) * 100) / 100;
}
