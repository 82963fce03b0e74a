// The page's side of the bridge: where the embedded page is served from, and
// the scripts a web view injects into it. They speak to the page's bridge
// module (ui/app/bridge.js) through window.webkit.messageHandlers.corvane
// and window.__corvane_emit.
#pragma once
#include <string>
#include <string_view>

namespace corvane {

// The scheme and origin the embedded page is served under.
inline constexpr std::string_view kPageScheme = "corvane-app";
inline constexpr std::string_view kPageOrigin = "corvane-app://localhost";

// Whether `uri` lies on the embedded page's origin.
bool is_page_uri(std::string_view uri);

// The top frame's bridge, at document start: every message the page posts
// carries `token`; the answer resolves with the result or rejects with the
// error text.
std::string top_frame_script(const std::string& token);

// Every other frame finds no working bridge (and a message it sends anyway
// lacks the token and is refused).
extern const char* const kSubFrameGuardScript;

// Hands a batch of events to the page's listeners, in order. Called with one
// argument, `batch`: the text PageEventQueue::take() gives, never as script
// text. The page reads it with JSON.parse, so a payload member named
// "__proto__" stays an ordinary member.
extern const char* const kEmitEventsScript;

}  // namespace corvane
