// Markup of the Computer panel.
export const FRAME_SANDBOX = 'allow-scripts allow-same-origin allow-forms allow-popups';

export function computerPanelMarkup() {
  return `<div id="computer-tab-host" class="computer-tab-host">
  <div class="computer-head">
    <div class="computer-head-text">
      <h2>Your Computer</h2>
      <p>Sign into any site here — you'll stay signed in, so your agents can pick up where you left off.</p>
    </div>
    <div class="computer-head-actions">
      <span id="computer-busy" class="computer-busy hidden"><i class="bi bi-robot"></i> Corvane is using your Computer right now</span>
      <button id="computer-power-btn" class="computer-btn hidden" type="button" title="Disconnect your Computer"><i class="bi bi-power"></i> Turn off</button>
      <button id="computer-fs-btn" class="computer-btn" type="button" title="Fullscreen" aria-label="Fullscreen"><i class="bi bi-arrows-fullscreen"></i></button>
    </div>
  </div>
  <div id="computer-frame-host" class="computer-frame-host">${loadingOverlayMarkup('Waking your Computer…')}</div>
</div>`;
}

export function loadingOverlayMarkup(text) {
  return `<div id="computer-loading" class="computer-loading"><span class="computer-spinner"></span><span class="computer-loading-text">${text}</span></div>`;
}

export function wakeFailedMarkup(hasUrl) {
  return `<div class="computer-message"><p>Your Computer is taking a moment to wake up.</p><div class="computer-message-actions">
<button id="computer-retry-btn" class="computer-btn" type="button">Retry</button>${hasUrl ? '<button id="computer-newtab-btn" class="computer-btn" type="button">Open in browser</button>' : ''}</div></div>`;
}

export function turnedOffMarkup() {
  return `<div class="computer-message"><p>Your Computer is turned off. Turn it back on whenever you need it — your sessions are saved.</p>
<div class="computer-message-actions"><button id="computer-turnon-btn" class="computer-btn" type="button"><i class="bi bi-power"></i> Turn on</button></div></div>`;
}
