// The chat's style sheet goes in once, before the chat's first markup (the
// history list in the sidebar uses it too).
import chatCss from './chat.css?inline';
import historyCss from './history.css?inline';
import liveCss from './live.css?inline';
import cardsCss from './cards/cards.css?inline';

const css = `${chatCss}\n${historyCss}\n${liveCss}\n${cardsCss}`;

export const CHAT_STYLE_ID = 'quick-chat-style-block';

export function injectChatStyles() {
  if (document.getElementById(CHAT_STYLE_ID)) return;
  const el = document.createElement('style');
  el.id = CHAT_STYLE_ID;
  el.textContent = css;
  document.head.appendChild(el);
}
