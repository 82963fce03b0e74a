// The web view: the embedded page under the program's own scheme, the
// navigation rules, the script bridge and the events to the page.
#include <spdlog/spdlog.h>
#include <sys/random.h>

#include <cstdio>

#include "base/json_text.h"
#include "platform/capabilities.h"
#include "platform/gtk/gtk_shell_impl.h"
#include "platform/page_events.h"

namespace corvane::gtk {
namespace {

using nlohmann::json;

std::string random_token() {
  unsigned char bytes[24];
  std::size_t got = 0;
  while (got < sizeof bytes) {
    ssize_t n = getrandom(bytes + got, sizeof bytes - got, 0);
    if (n > 0) got += static_cast<std::size_t>(n);
  }
  std::string out;
  char hex[3];
  for (unsigned char b : bytes) {
    std::snprintf(hex, sizeof hex, "%02x", b);
    out += hex;
  }
  return out;
}

bool same_text(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  unsigned char diff = 0;
  for (std::size_t i = 0; i < a.size(); ++i) diff |= static_cast<unsigned char>(a[i] ^ b[i]);
  return diff == 0;
}

bool is_app_uri(const char* uri) {
  if (!uri) return false;
  std::string_view u(uri);
  std::string_view origin(kAssetOrigin);
  return u.starts_with(origin) && (u.size() == origin.size() || u[origin.size()] == '/');
}

// The top frame's bridge: the page calls window.webkit.messageHandlers.corvane
// .postMessage({cmd, args}); every message carries this page's token, and the
// answer resolves with the result or rejects with the error text.
std::string top_frame_bridge(const std::string& token) {
  return R"JS((() => {
  if (location.protocol !== ')JS" + std::string(kAssetScheme) + R"JS(:' || location.host !== 'localhost') return;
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

// Every other frame finds no working bridge (and a message it sends anyway
// lacks the token and is refused).
constexpr const char* kSubFrameGuard = R"JS((() => {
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

void serve_asset(WebKitURISchemeRequest* request, gpointer data) {
  auto* self = static_cast<GtkShell::Impl*>(data);
  const char* uri = webkit_uri_scheme_request_get_uri(request);
  const char* path = webkit_uri_scheme_request_get_path(request);
  std::optional<AssetFile> file;
  if (is_app_uri(uri) && self->assets) file = self->assets->read(path ? path : "/");
  if (!file) {
    static const char kNotFound[] = "Not found";
    GInputStream* stream = g_memory_input_stream_new_from_data(kNotFound, sizeof kNotFound - 1, nullptr);
    WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(stream, sizeof kNotFound - 1);
    webkit_uri_scheme_response_set_status(response, 404, "Not Found");
    webkit_uri_scheme_response_set_content_type(response, "text/plain");
    webkit_uri_scheme_request_finish_with_response(request, response);
    g_object_unref(response);
    g_object_unref(stream);
    return;
  }
  auto* content = new std::string(std::move(file->content));
  GBytes* bytes = g_bytes_new_with_free_func(
      content->data(), content->size(), [](gpointer p) { delete static_cast<std::string*>(p); }, content);
  GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
  WebKitURISchemeResponse* response =
      webkit_uri_scheme_response_new(stream, static_cast<gint64>(g_bytes_get_size(bytes)));
  webkit_uri_scheme_response_set_status(response, 200, "OK");
  webkit_uri_scheme_response_set_content_type(response, file->mime.c_str());
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
  g_object_unref(stream);
  g_bytes_unref(bytes);
}

bool has_scheme(const char* uri, std::initializer_list<const char*> schemes) {
  if (!uri) return false;
  gchar* scheme = g_uri_parse_scheme(uri);
  bool found = false;
  for (const char* s : schemes) found = found || (scheme && g_ascii_strcasecmp(scheme, s) == 0);
  g_free(scheme);
  return found;
}

bool is_web_link(const char* uri) { return has_scheme(uri, {"http", "https"}); }

// Navigation rules. The main frame never leaves the embedded page (see the
// load handler); frames inside it may show web content. A link the user
// follows to the web from the page opens in the default browser.
gboolean decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                       gpointer data) {
  auto* self = static_cast<GtkShell::Impl*>(data);
  switch (type) {
    case WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION: {
      auto* nav = WEBKIT_NAVIGATION_POLICY_DECISION(decision);
      WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(nav);
      const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
      if (is_app_uri(uri) || has_scheme(uri, {"http", "https", "about", "blob", "data"})) {
        if (webkit_navigation_action_get_navigation_type(action) == WEBKIT_NAVIGATION_TYPE_LINK_CLICKED &&
            is_web_link(uri))
          self->followed_link = uri;
        webkit_policy_decision_use(decision);
      } else {
        // Dropped files, other programs' schemes, local files.
        spdlog::debug("Navigation refused: {}", uri ? uri : "");
        webkit_policy_decision_ignore(decision);
      }
      return TRUE;
    }
    case WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION: {
      auto* nav = WEBKIT_NAVIGATION_POLICY_DECISION(decision);
      WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(nav);
      const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
      if (webkit_navigation_action_get_navigation_type(action) == WEBKIT_NAVIGATION_TYPE_LINK_CLICKED &&
          is_web_link(uri)) {
        if (Status opened = self->launch_url(uri); !opened.ok()) spdlog::warn("Opening a link failed: {}", opened.error());
      }
      webkit_policy_decision_ignore(decision);
      return TRUE;
    }
    case WEBKIT_POLICY_DECISION_TYPE_RESPONSE: {
      auto* response = WEBKIT_RESPONSE_POLICY_DECISION(decision);
      const char* uri = webkit_uri_request_get_uri(webkit_response_policy_decision_get_request(response));
      // Nothing but the embedded page in the main frame, and no downloads.
      if ((webkit_response_policy_decision_is_main_frame_main_resource(response) && !is_app_uri(uri)) ||
          !webkit_response_policy_decision_is_mime_type_supported(response)) {
        webkit_policy_decision_ignore(decision);
        return TRUE;
      }
      return FALSE;
    }
    default:
      return FALSE;
  }
}

gboolean remember_press(GtkWidget*, GdkEventButton* e, gpointer d) {
  GtkShell::Impl::Press press;
  press.button = e->button;
  press.x_root = static_cast<gint>(e->x_root);
  press.y_root = static_cast<gint>(e->y_root);
  press.time = e->time;
  static_cast<GtkShell::Impl*>(d)->last_press = press;
  return FALSE;
}

}  // namespace

void GtkShell::Impl::build_web_view() {
  bridge_token = random_token();
  std::string data = data_dir();
  const char* cache_base = g_get_user_cache_dir();
  std::string cache = std::string(cache_base ? cache_base : "/tmp") + "/" + options.identifier;
  WebKitWebsiteDataManager* manager = webkit_website_data_manager_new(
      "base-data-directory", data.empty() ? nullptr : (data + "/webview").c_str(), "base-cache-directory",
      cache.c_str(), nullptr);
  context = webkit_web_context_new_with_website_data_manager(manager);
  g_object_unref(manager);

  webkit_web_context_register_uri_scheme(context, kAssetScheme, serve_asset, this, nullptr);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
  webkit_security_manager_register_uri_scheme_as_secure(security, kAssetScheme);
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, kAssetScheme);

  // The page may show desktop alerts through the web Notification API.
  WebKitSecurityOrigin* origin = webkit_security_origin_new_for_uri(kAssetOrigin);
  GList* allowed = g_list_append(nullptr, origin);
  webkit_web_context_initialize_notification_permissions(context, allowed, nullptr);
  g_list_free(allowed);
  webkit_security_origin_unref(origin);

  if (options.automation) {
    webkit_web_context_set_automation_allowed(context, TRUE);
    g_signal_connect(context, "automation-started",
                     G_CALLBACK(+[](WebKitWebContext*, WebKitAutomationSession* session, gpointer d) {
                       auto* self = static_cast<Impl*>(d);
                       WebKitApplicationInfo* info = webkit_application_info_new();
                       webkit_application_info_set_name(info, self->config.package_name.c_str());
                       webkit_application_info_set_version(info, 0, 3, 16);
                       webkit_automation_session_set_application_info(session, info);
                       webkit_application_info_unref(info);
                       g_signal_connect(session, "create-web-view",
                                        G_CALLBACK(+[](WebKitAutomationSession*, gpointer d2) -> WebKitWebView* {
                                          return static_cast<Impl*>(d2)->view;
                                        }),
                                        self);
                     }),
                     this);
  }

  content = webkit_user_content_manager_new();
  webkit_user_content_manager_register_script_message_handler_with_reply(content, "corvane", nullptr);
  g_signal_connect(content, "script-message-with-reply-received::corvane",
                   G_CALLBACK(+[](WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply,
                                  gpointer d) -> gboolean {
                     static_cast<Impl*>(d)->handle_message(value, reply);
                     return TRUE;
                   }),
                   this);
  const std::string bridge = top_frame_bridge(bridge_token);
  WebKitUserScript* top = webkit_user_script_new(bridge.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                 WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
  webkit_user_content_manager_add_script(content, top);
  webkit_user_script_unref(top);
  WebKitUserScript* sub = webkit_user_script_new(kSubFrameGuard, WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES,
                                                 WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
  webkit_user_content_manager_add_script(content, sub);
  webkit_user_script_unref(sub);

  WebKitSettings* settings = webkit_settings_new();
  webkit_settings_set_javascript_can_access_clipboard(settings, TRUE);
  webkit_settings_set_enable_developer_extras(settings, options.automation);
  webkit_settings_set_javascript_can_open_windows_automatically(settings, FALSE);

  view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, "user-content-manager", content,
                                      "settings", settings, "is-controlled-by-automation",
                                      options.automation ? TRUE : FALSE, nullptr));
  g_object_unref(settings);

  g_signal_connect(view, "decide-policy", G_CALLBACK(decide_policy), this);
  // New windows are never made.
  g_signal_connect(view, "create",
                   G_CALLBACK(+[](WebKitWebView*, WebKitNavigationAction*, gpointer) -> GtkWidget* { return nullptr; }),
                   nullptr);
  g_signal_connect(view, "permission-request",
                   G_CALLBACK(+[](WebKitWebView* v, WebKitPermissionRequest* request, gpointer) -> gboolean {
                     if (WEBKIT_IS_NOTIFICATION_PERMISSION_REQUEST(request) ||
                         WEBKIT_IS_CLIPBOARD_PERMISSION_REQUEST(request)) {
                       if (is_app_uri(webkit_web_view_get_uri(v))) webkit_permission_request_allow(request);
                       else webkit_permission_request_deny(request);
                       return TRUE;
                     }
                     return FALSE;
                   }),
                   nullptr);
  g_signal_connect(view, "load-changed", G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent event, gpointer d) {
                     auto* self = static_cast<Impl*>(d);
                     if (event == WEBKIT_LOAD_STARTED) {
                       const char* uri = webkit_web_view_get_uri(self->view);
                       if (!is_app_uri(uri)) {
                         // The main frame stays on the embedded page.
                         std::string target = uri ? uri : "";
                         webkit_web_view_stop_loading(self->view);
                         if (!target.empty() && target == self->followed_link) {
                           if (Status opened = self->launch_url(target); !opened.ok())
                             spdlog::warn("Opening a link failed: {}", opened.error());
                         } else {
                           spdlog::debug("Navigation of the page refused: {}", target);
                         }
                         self->followed_link.clear();
                         return;
                       }
                       self->page_ready = false;
                     } else if (event == WEBKIT_LOAD_FINISHED) {
                       self->page_ready = true;
                       self->flush_events();
                     }
                   }),
                   this);
  g_signal_connect(view, "button-press-event", G_CALLBACK(remember_press), this);
  g_signal_connect(view, "web-process-terminated",
                   G_CALLBACK(+[](WebKitWebView* v, WebKitWebProcessTerminationReason reason, gpointer) {
                     spdlog::error("The page's web process ended ({}); reloading", static_cast<int>(reason));
                     webkit_web_view_reload(v);
                   }),
                   nullptr);

  // Files dropped on the window reach the page as "file-drop" with their paths.
  gtk_drag_dest_add_uri_targets(GTK_WIDGET(view));
  g_signal_connect(view, "drag-data-received",
                   G_CALLBACK(+[](GtkWidget*, GdkDragContext* ctx, gint, gint, GtkSelectionData* sel, guint, guint,
                                  gpointer d) {
                     auto* self = static_cast<Impl*>(d);
                     spdlog::debug("Drag data received (dropped: {})", ctx == self->dropped_context);
                     if (ctx != self->dropped_context) return;
                     self->dropped_context = nullptr;
                     gchar** uris = gtk_selection_data_get_uris(sel);
                     if (!uris) return;
                     json paths = json::array();
                     for (gchar** u = uris; *u; ++u) {
                       if (gchar* path = g_filename_from_uri(*u, nullptr, nullptr)) {
                         paths.push_back(path);
                         g_free(path);
                       }
                     }
                     g_strfreev(uris);
                     if (!paths.empty()) {
                       std::lock_guard l(self->events_mutex);
                       self->events.emplace_back(std::string(page_events::file_drop), dump_json(json{{"paths", paths}}));
                     }
                     self->flush_events();
                   }),
                   this);
  g_signal_add_emission_hook(
      g_signal_lookup("drag-drop", GTK_TYPE_WIDGET), 0,
      [](GSignalInvocationHint*, guint n, const GValue* values, gpointer d) -> gboolean {
        auto* self = static_cast<Impl*>(d);
        if (n >= 5 && g_value_get_object(&values[0]) == self->view) {
          auto* ctx = GDK_DRAG_CONTEXT(g_value_get_object(&values[1]));
          spdlog::debug("Files dropped on the window");
          self->dropped_context = ctx;
          // Ask for the data ourselves; the answer names the dropped files.
          GdkAtom target = gtk_drag_dest_find_target(GTK_WIDGET(self->view), ctx, nullptr);
          if (target != GDK_NONE) gtk_drag_get_data(GTK_WIDGET(self->view), ctx, target, g_value_get_uint(&values[4]));
        }
        return TRUE;
      },
      this, nullptr);

  std::string start = std::string(kAssetOrigin) + "/" + config.window.page;
  webkit_web_view_load_uri(view, start.c_str());
}

void GtkShell::Impl::flush_events() {
  std::deque<std::pair<std::string, std::string>> batch;
  {
    std::lock_guard l(events_mutex);
    batch.swap(events);
    events_scheduled = false;
  }
  for (auto& e : batch) held_events.push_back(std::move(e));
  if (!page_ready || !view) return;
  while (!held_events.empty()) {
    auto [event, payload] = std::move(held_events.front());
    held_events.pop_front();
    deliver(event, payload);
  }
}

void GtkShell::Impl::deliver(const std::string& event, const std::string& payload) {
  // The name and payload travel as arguments, never as script text.
  GVariantBuilder args;
  g_variant_builder_init(&args, G_VARIANT_TYPE_VARDICT);
  g_variant_builder_add(&args, "{sv}", "name", g_variant_new_string(event.c_str()));
  g_variant_builder_add(&args, "{sv}", "payload", g_variant_new_string(payload.c_str()));
  webkit_web_view_call_async_javascript_function(
      view,
      "if (typeof window.__corvane_emit === 'function') window.__corvane_emit(name, JSON.parse(payload));", -1,
      g_variant_builder_end(&args), nullptr, nullptr, nullptr,
      [](GObject* source, GAsyncResult* result, gpointer) {
        GError* error = nullptr;
        JSCValue* value =
            webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(source), result, &error);
        if (value) g_object_unref(value);
        if (error) spdlog::debug("Event not delivered: {}", gerror_text(error));
      },
      nullptr);
}

void GtkShell::Impl::answer(WebKitScriptMessageReply* reply, JSCContext* ctx, bool ok, const std::string& text) {
  std::string envelope;
  if (ok) envelope = "{\"ok\":true,\"value\":" + text + "}";
  else envelope = dump_json(json{{"ok", false}, {"error", text}});
  JSCValue* value = jsc_value_new_from_json(ctx, envelope.c_str());
  if (!value) {
    webkit_script_message_reply_return_error_message(reply, "The answer could not be read");
  } else {
    webkit_script_message_reply_return_value(reply, value);
    g_object_unref(value);
  }
}

void GtkShell::Impl::handle_message(JSCValue* value, WebKitScriptMessageReply* reply) {
  JSCContext* ctx = jsc_value_get_context(value);
  json message;
  if (gchar* text = jsc_value_to_json(value, 0)) {
    message = json::parse(text, nullptr, false);
    g_free(text);
  }
  // Only the top frame of the embedded page carries the token.
  const json* token = message.is_object() && message.contains("t") ? &message["t"] : nullptr;
  if (!token || !token->is_string() || !same_text(token->get<std::string>(), bridge_token) ||
      !is_app_uri(webkit_web_view_get_uri(view))) {
    spdlog::warn("Bridge message refused: not from the top frame of the program's own page");
    spdlog::debug("Refused bridge message from {}: {}", webkit_web_view_get_uri(view) ? webkit_web_view_get_uri(view) : "", dump_json(message));
    webkit_script_message_reply_return_error_message(reply, bridge_refused_text().c_str());
    return;
  }
  const json& call = message["m"];
  if (!call.is_object() || !call.contains("cmd") || !call["cmd"].is_string()) {
    answer(reply, ctx, false, "invalid bridge message: expected {cmd, args}");
    return;
  }
  std::string cmd = call["cmd"].get<std::string>();
  json args = call.contains("args") ? call["args"] : json::object();
  if (args.is_null()) args = json::object();

  webkit_script_message_reply_ref(reply);
  g_object_ref(ctx);
  Impl* self = this;
  auto finished = std::make_shared<std::atomic<bool>>(false);
  Reply respond = [self, reply, ctx, finished](bool ok, const std::string& text) {
    if (finished->exchange(true)) return;
    self->post([self, reply, ctx, ok, text] {
      self->answer(reply, ctx, ok, text);
      webkit_script_message_reply_unref(reply);
      g_object_unref(ctx);
    });
  };

  if (cmd.starts_with("plugin:")) {
    plugin_call(cmd, args, respond);
    return;
  }
  if (!handlers.command || !handlers.command(cmd, std::move(args), respond))
    respond(false, "Command " + cmd + " not found");
}

}  // namespace corvane::gtk
