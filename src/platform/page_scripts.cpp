/*
 * Decides which addresses count as the page's own and builds the scripts that join its JavaScript
 * to the native side. Messages leave through a replaced postMessage, which adds the token in the
 * top frame and rejects elsewhere. Events come the other way in batches, and one whose handler
 * throws is logged without stopping those after it.
 */
#include "platform/page_scripts.h"

namespace corvane {

bool is_page_uri(std::string_view uri) {
  return uri.starts_with(kPageOrigin) && (uri.size() == kPageOrigin.size() || uri[kPageOrigin.size()] == '/');
}

// The token is pasted unescaped into a quoted JavaScript string, so it must hold no quote,
// backslash or line break. The script binds the original postMessage before replacing it;
// otherwise the wrapper would call itself.
std::string top_frame_script(const std::string& token) {
  return R"JS((() => {
  if (location.protocol !== ')JS" + std::string(kPageScheme) + R"JS(:' || location.host !== 'localhost') return;
  const handler = window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.corvane;
  if (!handler) return;
  const post = handler.postMessage.bind(handler);
  const token = ")JS" + token + R"JS(";
  // Held from the window, so the handler object (and this postMessage on
  // it) is never collected and made anew without it.
  Object.defineProperty(window, Symbol('corvane-bridge'), { value: handler });
  Object.defineProperty(handler, 'postMessage', {
    value: function postMessage(message) {
      // The message crosses as its JSON text, written here by the page's
      // own engine: WebKit copies a string across, and the native side reads
      // it, far faster than an object tree. The answer is the envelope's
      // JSON text.
      let text;
      try { text = JSON.stringify({ t: token, m: message }); } catch (e) { return Promise.reject(String(e)); }
      return post(text).then((text) => {
        let r = null;
        try { r = JSON.parse(text); } catch (e) {}
        return r && r.ok === true ? r.value : Promise.reject(r && typeof r.error === 'string' ? r.error : 'No answer');
      });
    },
    configurable: false, writable: false, enumerable: false,
  });
})();)JS";
}

// Returns at once in the top window, so injecting it into all frames leaves the top frame's
// wrapper alone.
const char* const kSubFrameGuardScript = R"JS((() => {
  if (window === window.top) return;
  const handler = window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.corvane;
  if (!handler) return;
  try {
    Object.defineProperty(window, Symbol('corvane-bridge'), { value: handler });
    Object.defineProperty(handler, 'postMessage', {
      value: function postMessage() { return Promise.reject('Refused: the bridge answers only the top frame'); },
      configurable: false, writable: false, enumerable: false,
    });
  } catch (e) {}
})();)JS";

// One script call per batch: WebKit builds and throws away the code of every
// call, which cost more than the events themselves when each had its own.
const char* const kEmitEventsScript = R"JS(const emit = window.__corvane_emit;
if (typeof emit !== 'function') return;
for (const [name, payload] of JSON.parse(batch)) {
  try { emit(name, payload); } catch (e) { console.error('[BF] event', name, 'not handled:', e); }
})JS";

}  // namespace corvane
