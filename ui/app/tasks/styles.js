// The task styles go into the page once, as their own style element, the
// first time the board or the editor is drawn.
import boardCss from './tasks.css?inline';
import editorCss from './editor.css?inline';

const css = `${boardCss}\n${editorCss}`;

export const TASK_STYLE_ID = 'tasks-style-block';

export function ensureTaskStyles() {
  if (document.getElementById(TASK_STYLE_ID)) return;
  const style = document.createElement('style');
  style.id = TASK_STYLE_ID;
  style.textContent = css;
  document.head.appendChild(style);
}
