// The rich editor (Milkdown's Crepe with its default features), loaded as
// its own chunks the first time a page is edited. Its style sheets and the
// KaTeX fonts are bundled with it; nothing is fetched from the network.
import { Crepe } from '@milkdown/crepe';
import { defaultHighlightStyle, syntaxHighlighting } from '@codemirror/language';
import '@milkdown/crepe/theme/common/style.css';
import '@milkdown/crepe/theme/frame.css';
import './crepe-theme.css';

// A pasted or chosen image is kept in the page as a data address: a blob:
// address would die with this page and the saved Markdown would point at
// nothing after a reload.
export function fileAsDataUrl(file) {
  return new Promise((resolve, reject) => {
    const reader = new FileReader();
    reader.onload = () => resolve(String(reader.result));
    reader.onerror = () => reject(reader.error || new Error('could not read the image'));
    reader.readAsDataURL(file);
  });
}

// Code blocks come with a dark syntax theme; on a light page the plain
// light highlighting reads better. Judged by the page's own background, so
// the automatic theme and custom palettes are covered too.
function pageIsDark() {
  const rgb = getComputedStyle(document.body).backgroundColor.match(/\d+(\.\d+)?/g);
  if (!rgb || rgb.length < 3) return true;
  const [r, g, b] = rgb.map(Number);
  return 0.2126 * r + 0.7152 * g + 0.0722 * b < 128;
}

// Creates an editor on `root` showing `markdown`; `onChange(markdown)` after
// each edit made once creation has finished.
export async function createRichEditor(root, markdown, onChange) {
  const crepe = new Crepe({
    root,
    defaultValue: markdown,
    featureConfigs: {
      [Crepe.Feature.ImageBlock]: { onUpload: fileAsDataUrl },
      [Crepe.Feature.Placeholder]: { text: 'Write, or type / for blocks…' },
    },
  });
  if (!pageIsDark()) {
    crepe.editor.config((ctx) => {
      if (ctx.isInjected('CodeMirrorThemeCtx')) ctx.set('CodeMirrorThemeCtx', [syntaxHighlighting(defaultHighlightStyle)]);
    });
  }
  let ready = false;
  crepe.on((listener) => {
    listener.markdownUpdated((_ctx, next, previous) => {
      if (ready && next !== previous) onChange(next);
    });
  });
  await crepe.create();
  // The editing surface is a text box without a label of its own.
  root.querySelector('.ProseMirror')?.setAttribute('aria-label', 'Page content');
  ready = true;
  return {
    getMarkdown: () => crepe.getMarkdown(),
    destroy: () => crepe.destroy(),
  };
}
