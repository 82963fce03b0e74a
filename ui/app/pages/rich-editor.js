// Mounting the rich editor after a render: one live editor at a time, a
// generation counter so a slow creation never outlives a newer render, and
// the page's own text kept when it is torn down.
import { editorRuntime, pageStore, patchCurrent } from './store.js';

let loader = null;
// The editor's chunks, fetched once (the first time Pages shows a page).
export function loadEditorModule() {
  if (!loader) loader = import('./crepe-editor.js').catch((e) => { loader = null; throw e; });
  return loader;
}

// Copies the live editor's Markdown into the page it was mounted for, when
// that page is still open. True when the text changed.
export function takeEditorText() {
  const rt = editorRuntime;
  if (!rt.crepe) return false;
  const page = pageStore.get().current;
  if (!page || String(page.id) !== rt.crepePageId) return false;
  let md;
  try {
    md = rt.crepe.getMarkdown();
  } catch {
    return false;
  }
  if (typeof md !== 'string' || md === page.content) return false;
  patchCurrent({ content: md });
  return true;
}

export function destroyEditor() {
  const rt = editorRuntime;
  const live = rt.crepe;
  rt.crepe = null;
  rt.crepePageId = null;
  if (!live) return;
  try {
    live.destroy();
  } catch {
    /* ignored */
  }
}

// Mounts the editor for the open page; `onEdit(markdown)` for each edit,
// `onFailed(error)` when it cannot be mounted.
export async function mountRichEditor({ onEdit, onFailed }) {
  const rt = editorRuntime;
  const generation = ++rt.mountGeneration;
  takeEditorText();
  destroyEditor();
  const page = pageStore.get().current;
  const root = document.getElementById('pg-crepe-mount');
  if (!page || !root) return;
  const pageId = String(page.id);
  let editor;
  try {
    const { createRichEditor } = await loadEditorModule();
    if (generation !== rt.mountGeneration) return;
    editor = await createRichEditor(root, page.content ?? '', (md) => {
      if (rt.crepe === editor && rt.crepePageId === pageId) onEdit(md);
    });
  } catch (e) {
    if (generation === rt.mountGeneration) onFailed(e);
    return;
  }
  if (generation !== rt.mountGeneration || !root.isConnected) {
    try {
      editor.destroy();
    } catch {
      /* ignored */
    }
    return;
  }
  rt.crepe = editor;
  rt.crepePageId = pageId;
}
