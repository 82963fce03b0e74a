// Voice input through the web view's speech recognition, where it has one.
import { speechRecognitionClass } from './composer-markup.js';
import { inputEl, readComposer, refreshEmptyState, updateSendButton } from './composer.js';

let recognition = null;

function ended() {
  recognition = null;
  document.getElementById('qc-mic')?.classList.remove('recording');
}

export function stopVoice() {
  if (!recognition) return;
  try {
    recognition.stop();
  } catch {
    /* already stopped */
  }
  ended();
}

function insertAtCaret(text) {
  const el = inputEl();
  if (!el) return;
  const piece = (readComposer(el).text ? ' ' : '') + text;
  el.focus();
  let inserted = false;
  try {
    inserted = document.execCommand?.('insertText', false, piece) === true;
  } catch {
    inserted = false;
  }
  if (!inserted) el.appendChild(document.createTextNode(piece));
  refreshEmptyState(el);
  updateSendButton();
}

export function quickChatToggleVoice() {
  if (recognition) {
    stopVoice();
    return;
  }
  const Recognition = speechRecognitionClass();
  if (!Recognition) return;
  try {
    const r = new Recognition();
    r.lang = globalThis.navigator?.language || 'en-US';
    r.interimResults = false;
    r.continuous = false;
    r.onresult = (e) => {
      let transcript = '';
      for (let i = e.resultIndex; i < e.results.length; i++) transcript += e.results[i][0]?.transcript || '';
      if (transcript.trim()) insertAtCaret(transcript.trim());
    };
    r.onerror = ended;
    r.onend = ended;
    recognition = r;
    document.getElementById('qc-mic')?.classList.add('recording');
    r.start();
  } catch {
    ended();
  }
}
