// Dictating into the page's text: final results only, inserted at the caret.
import { editorRuntime } from './store.js';
import { speechRecognitionClass } from './editor-view.js';
import { captureFields, onContentInput, renderEditorPane, setStopDictation } from './panel.js';

const rt = editorRuntime;

function showRecording(on) {
  const btn = document.getElementById('pg-content-mic');
  if (!btn) return;
  btn.classList.toggle('recording', on);
  btn.title = on ? 'Stop dictation' : 'Dictate';
  btn.innerHTML = `<i class="bi ${on ? 'bi-stop-circle' : 'bi-mic'}"></i>`;
}

export function stopDictation() {
  const running = rt.recognition;
  rt.recognition = null;
  if (running) {
    try {
      running.stop();
    } catch {
      /* ignored */
    }
  }
  showRecording(false);
}
setStopDictation(stopDictation);

// Inserts text at the caret, with one space before it when it would
// otherwise run into the word before.
export function insertAtCaret(area, text) {
  const start = area.selectionStart ?? area.value.length;
  const end = area.selectionEnd ?? start;
  const before = area.value.slice(0, start);
  const piece = before && !/\s$/.test(before) ? ` ${text}` : text;
  area.value = before + piece + area.value.slice(end);
  const caret = start + piece.length;
  area.setSelectionRange(caret, caret);
}

export function toggleDictation() {
  if (rt.recognition) {
    stopDictation();
    return;
  }
  const Recognition = speechRecognitionClass();
  if (!Recognition) return;
  if (!rt.rawMode && !rt.richEditorFailed) {
    captureFields();
    rt.rawMode = true;
    renderEditorPane();
  }
  let recognition;
  try {
    recognition = new Recognition();
    recognition.lang = navigator.language || 'en-US';
    recognition.interimResults = false;
    recognition.continuous = true;
    recognition.onresult = (event) => {
      let text = '';
      for (let i = event.resultIndex; i < event.results.length; i += 1) {
        if (event.results[i].isFinal) text += event.results[i][0].transcript;
      }
      text = text.trim();
      const area = document.getElementById('pg-content');
      if (!text || !area) return;
      insertAtCaret(area, text);
      onContentInput(area);
      area.focus();
    };
    const end = () => {
      if (rt.recognition === recognition) stopDictation();
    };
    recognition.onerror = end;
    recognition.onend = end;
    rt.recognition = recognition;
    recognition.start();
    showRecording(true);
  } catch {
    if (rt.recognition === recognition) stopDictation();
  }
}
