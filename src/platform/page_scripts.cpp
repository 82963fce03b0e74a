#include "platform/page_scripts.h"

namespace corvane {

bool is_page_uri(std::string_view uri) {
  return uri.starts_with(kPageOrigin) && (uri.size() == kPageOrigin.size() || uri[kPageOrigin.size()] == '/');
}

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
      return post({ t: token, m: message }).then((r) =>
        r && r.ok === true ? r.value : Promise.reject(r && typeof r.error === 'string' ? r.error : 'No answer'));
    },
    configurable: false, writable: false, enumerable: false,
  });
})();)JS";
}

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

const char* const kEmitEventScript =
    "if (typeof window.__corvane_emit === 'function') window.__corvane_emit(name, JSON.parse(payload));";

}  // namespace corvane
