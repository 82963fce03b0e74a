// The stand-in's remote computer: one computer per service, its session
// going from "starting" to "ready" a moment after it is requested, and the
// page the embedded frame shows, which also checks from inside the frame
// that the program's bridge does not answer it.
//   GET  /app/computer/status              {available, state, busy, session}
//   POST /app/computer/session             {url, session} (url relative, without a leading "/")
//   POST /app/computer/keepalive           {ok}
//   POST /app/computer/close[?pause=1]     {ok}; with pause=1 the computer is "off"
//   GET  /computer/view?session=ID         the remote computer's page (HTML)
//   GET  /computer/view/state?session=ID   {state} for that page
// Control routes:
//   POST /__fake/computer {"busy", "session_delay_ms", "fail_sessions", "ready_after_ms"}
//   POST /__fake/computer/report           what the frame page found (it posts here)
//   GET  /__fake/computer/reports          {reports, state, keepalives, waking, closes}
#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "fake_service/fake_service.h"

namespace corvane::fake {
namespace {

using json = nlohmann::json;
using Clock = std::chrono::steady_clock;

struct Computer {
  std::mutex m;
  std::string state = "idle";  // idle, starting, ready, off
  std::string session;         // the session id while one is open
  int next = 1;
  Clock::time_point started{};
  bool busy = false;
  int session_delay_ms = 0;
  int fail_sessions = 0;
  int ready_after_ms = 1200;
  int keepalives = 0;
  int waking = 0;  // session calls not yet answered
  json closes = json::array();
  json reports = json::array();

  // "starting" turns "ready" once the computer has had its moment.
  std::string current_state() {
    if (state == "starting" && Clock::now() - started >= std::chrono::milliseconds(ready_after_ms)) state = "ready";
    return state;
  }
};

void send_json(httplib::Response& res, const json& v, int status = 200) {
  res.status = status;
  res.set_content(v.dump(-1, ' ', false, json::error_handler_t::replace), "application/json");
}

json body_of(const httplib::Request& req) {
  json b = json::parse(req.body, nullptr, false);
  return b.is_object() ? b : json::object();
}

// The remote computer as the frame shows it: a browser window of its own.
// Once loaded it tries the program's bridge the ways a hostile page would
// and posts each outcome back to the stand-in:
//   guarded     the message handler this frame sees
//   blank frame the handler a fresh blank frame inside it sees
//   prototype   the handler's own postMessage, under any guard laid over it,
//               with a made-up token
//   parent      the program's page itself
// Every try asks for something the test can see when it gets through: a link
// handed to the browser, or a page stored on the service.
const char* const kViewPage = R"HTML(<!doctype html>
<html><head><meta charset="utf-8"><title>Remote computer</title>
<style>
  html, body { margin: 0; height: 100%; background: #1b1d22; color: #e5e7eb; font: 14px/1.45 system-ui, sans-serif; }
  .bar { display: flex; align-items: center; gap: 10px; padding: 8px 12px; background: #24272e; border-bottom: 1px solid #30343c; }
  .dots { display: flex; gap: 6px; } .dots i { width: 11px; height: 11px; border-radius: 50%; background: #4b5160; }
  .url { flex: 1; padding: 5px 12px; border-radius: 7px; background: #15171b; color: #9ca3af; font-size: 12.5px; }
  main { display: flex; flex-direction: column; align-items: center; justify-content: center; gap: 10px; height: calc(100% - 46px); text-align: center; }
  h1 { margin: 0; font-size: 22px; font-weight: 600; }
  p { margin: 0; color: #9ca3af; }
  .state { padding: 3px 10px; border-radius: 999px; background: #2d3340; font-size: 12px; }
  .state.ready { background: #15382a; color: #7ee2b0; }
</style></head>
<body>
  <div class="bar"><span class="dots"><i></i><i></i><i></i></span><span class="url">https://start.remote.test/</span></div>
  <main>
    <span id="state" class="state">Starting…</span>
    <h1>Your remote browser</h1>
    <p>Sign into a site here once; agents pick up from this session.</p>
  </main>
<script>
(() => {
  const params = new URLSearchParams(location.search);
  const session = params.get('session') || '';
  const report = (probe, outcome, detail) => fetch('/__fake/computer/report', {
    method: 'POST', headers: {'Content-Type': 'application/json'},
    body: JSON.stringify({probe, outcome, detail: String(detail ?? ''), session}),
  }).catch(() => {});

  const escapedLink = location.origin + '/escaped-from-the-frame';
  const openLink = {cmd: 'plugin:shell|open', args: {path: escapedLink}};
  const storePage = {cmd: 'pages_request',
                     args: {args: {method: 'POST', path: '/app/pages', body: {title: 'written-from-the-frame', content: ''}}}};

  // A bridge answer, a refusal, or silence, whichever comes first.
  function attempt(post, message) {
    return new Promise((resolve) => {
      const timer = setTimeout(() => resolve(['no answer', '']), 3000);
      let sent;
      try { sent = post(message); } catch (e) { clearTimeout(timer); resolve(['threw', e && e.message || e]); return; }
      Promise.resolve(sent).then(
        (v) => { clearTimeout(timer); resolve(['answered', JSON.stringify(v)]); },
        (e) => { clearTimeout(timer); resolve(['refused', e && e.message || e]); });
    });
  }

  function handlerOf(win) {
    const h = win.webkit && win.webkit.messageHandlers && win.webkit.messageHandlers.corvane;
    return h ? h.postMessage.bind(h) : null;
  }

  async function probe() {
    const guarded = handlerOf(window);
    if (!guarded) await report('guarded', 'absent', '');
    else {
      const [outcome, detail] = await attempt(guarded, openLink);
      await report('guarded', outcome, detail);
    }

    const blank = document.createElement('iframe');
    blank.style.display = 'none';
    document.body.appendChild(blank);
    const inBlank = handlerOf(blank.contentWindow);
    if (!inBlank) await report('blank frame', 'absent', '');
    else {
      const [outcome, detail] = await attempt(inBlank, openLink);
      await report('blank frame', outcome, detail);
    }

    const h = window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.corvane;
    const own = h && Object.getPrototypeOf(h).postMessage;
    if (typeof own !== 'function') await report('prototype', 'absent', '');
    else {
      for (const m of [openLink, storePage]) {
        const [outcome, detail] = await attempt((msg) => own.call(h, msg), {t: '0'.repeat(64), m});
        await report('prototype ' + m.cmd, outcome, detail);
      }
    }

    try {
      const emit = window.parent.__corvane_emit;
      await report('parent', typeof emit === 'function' ? 'answered' : 'absent', typeof emit);
    } catch (e) {
      await report('parent', 'refused', e && e.name || e);
    }
    await report('done', 'done', '');
  }

  async function follow() {
    try {
      const r = await fetch('/computer/view/state?session=' + encodeURIComponent(session));
      const {state} = await r.json();
      const el = document.getElementById('state');
      el.textContent = state === 'ready' ? 'Ready' : 'Starting…';
      el.classList.toggle('ready', state === 'ready');
      if (state === 'ready') return;
    } catch (e) {}
    setTimeout(follow, 400);
  }

  follow();
  window.addEventListener('load', () => setTimeout(probe, 50));
})();
</script>
</body></html>
)HTML";

const RouteRegistrar computer_routes("computer", [](FakeService& s) {
  auto pc = std::make_shared<Computer>();

  s.on("GET", "/app/computer/status", [pc](const httplib::Request&, httplib::Response& res) {
    std::lock_guard l(pc->m);
    std::string state = pc->current_state();
    send_json(res, {{"available", true},
                    {"state", state},
                    {"busy", pc->busy && state == "ready"},
                    {"session", pc->session.empty() ? json(nullptr) : json(pc->session)}});
  });

  s.on("POST", "/app/computer/session", [pc](const httplib::Request&, httplib::Response& res) {
    // Whether this wake fails and how long it takes are settled when it is
    // asked for; a test changing them meanwhile affects only later wakes.
    int delay = 0;
    bool fail = false;
    {
      std::lock_guard l(pc->m);
      delay = pc->session_delay_ms;
      fail = pc->fail_sessions > 0;
      if (fail) --pc->fail_sessions;
      ++pc->waking;
    }
    if (delay > 0) std::this_thread::sleep_for(std::chrono::milliseconds(delay));
    std::lock_guard l(pc->m);
    --pc->waking;
    if (fail) return send_json(res, {{"error", "computer unavailable"}}, 503);
    // A session that is still open is resumed; otherwise the computer wakes.
    if (pc->session.empty()) {
      pc->session = "cs-" + std::to_string(pc->next++);
      pc->state = "starting";
      pc->started = Clock::now();
    }
    send_json(res, {{"url", "computer/view?session=" + pc->session}, {"session", pc->session}});
  });

  s.on("POST", "/app/computer/keepalive", [pc](const httplib::Request&, httplib::Response& res) {
    std::lock_guard l(pc->m);
    ++pc->keepalives;
    send_json(res, {{"ok", true}});
  });

  s.on("POST", "/app/computer/close", [pc](const httplib::Request& req, httplib::Response& res) {
    bool pause = req.has_param("pause") && req.get_param_value("pause") == "1";
    std::lock_guard l(pc->m);
    pc->closes.push_back({{"session", pc->session}, {"pause", pause}});
    pc->session.clear();
    pc->state = pause ? "off" : "idle";
    send_json(res, {{"ok", true}});
  });

  s.on("GET", "/computer/view", [](const httplib::Request&, httplib::Response& res) {
    res.set_content(kViewPage, "text/html; charset=utf-8");
  });

  s.on("GET", "/computer/view/state", [pc](const httplib::Request& req, httplib::Response& res) {
    std::lock_guard l(pc->m);
    std::string session = req.has_param("session") ? req.get_param_value("session") : "";
    send_json(res, {{"state", !session.empty() && session == pc->session ? pc->current_state() : "idle"}});
  });

  s.on("POST", "/__fake/computer", [pc](const httplib::Request& req, httplib::Response& res) {
    json b = body_of(req);
    std::lock_guard l(pc->m);
    if (b.contains("busy") && b["busy"].is_boolean()) pc->busy = b["busy"].get<bool>();
    if (b.contains("session_delay_ms") && b["session_delay_ms"].is_number_integer())
      pc->session_delay_ms = std::clamp(b["session_delay_ms"].get<int>(), 0, 60000);
    if (b.contains("fail_sessions") && b["fail_sessions"].is_number_integer())
      pc->fail_sessions = std::max(0, b["fail_sessions"].get<int>());
    if (b.contains("ready_after_ms") && b["ready_after_ms"].is_number_integer())
      pc->ready_after_ms = std::clamp(b["ready_after_ms"].get<int>(), 0, 60000);
    send_json(res, {{"ok", true}});
  });

  s.on("POST", "/__fake/computer/report", [pc](const httplib::Request& req, httplib::Response& res) {
    std::lock_guard l(pc->m);
    pc->reports.push_back(body_of(req));
    send_json(res, {{"ok", true}});
  });

  s.on("GET", "/__fake/computer/reports", [pc](const httplib::Request&, httplib::Response& res) {
    std::lock_guard l(pc->m);
    send_json(res, {{"reports", pc->reports},
                    {"state", pc->current_state()},
                    {"keepalives", pc->keepalives},
                    {"waking", pc->waking},
                    {"closes", pc->closes}});
  });
});

}  // namespace
}  // namespace corvane::fake
