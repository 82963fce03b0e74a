// The web view: the embedded page under the program's own scheme, the
// navigation rules, permissions, and what happens when the page's process
// ends. The bridge is in web_view_bridge.cpp, file drops in file_drop.cpp.
#include <spdlog/spdlog.h>

#include "app/app_info.h"
#include "platform/gtk/gtk_shell_impl.h"
#include "platform/page_scripts.h"

namespace corvane::gtk {
namespace {

bool is_app_uri(const char* uri) { return uri && is_page_uri(uri); }

const std::string kScheme(kPageScheme);
const std::string kOrigin(kPageOrigin);

void free_content(gpointer content) { delete static_cast<std::string*>(content); }

// Answers a request under the program's scheme from the embedded files.
void serve_asset(WebKitURISchemeRequest* request, gpointer data) {
  auto* self = static_cast<GtkShell::Impl*>(data);
  const char* uri = webkit_uri_scheme_request_get_uri(request);
  const char* path = webkit_uri_scheme_request_get_path(request);
  std::optional<AssetFile> file;
  if (is_app_uri(uri) && self->assets) file = self->assets->read(path ? path : "/");
  if (!file) {
    static const char kNotFound[] = "Not found";
    auto stream = adopt(g_memory_input_stream_new_from_data(kNotFound, sizeof kNotFound - 1, nullptr));
    auto response = adopt(webkit_uri_scheme_response_new(stream.get(), sizeof kNotFound - 1));
    webkit_uri_scheme_response_set_status(response.get(), 404, "Not Found");
    webkit_uri_scheme_response_set_content_type(response.get(), "text/plain");
    webkit_uri_scheme_request_finish_with_response(request, response.get());
    return;
  }
  auto* content = new std::string(std::move(file->content));
  GBytesHandle bytes(g_bytes_new_with_free_func(content->data(), content->size(), free_content, content));
  auto stream = adopt(g_memory_input_stream_new_from_bytes(bytes.get()));
  auto response = adopt(webkit_uri_scheme_response_new(stream.get(), static_cast<gint64>(g_bytes_get_size(bytes.get()))));
  webkit_uri_scheme_response_set_status(response.get(), 200, "OK");
  webkit_uri_scheme_response_set_content_type(response.get(), file->mime.c_str());
  webkit_uri_scheme_request_finish_with_response(request, response.get());
}

bool has_scheme(const char* uri, std::initializer_list<const char*> schemes) {
  if (!uri) return false;
  GText scheme(g_uri_parse_scheme(uri));
  for (const char* s : schemes)
    if (scheme && g_ascii_strcasecmp(scheme.get(), s) == 0) return true;
  return false;
}

bool is_web_link(const char* uri) { return has_scheme(uri, {"http", "https"}); }

void open_in_browser(GtkShell::Impl& self, const char* uri) {
  if (Status opened = self.launch_url(uri); !opened.ok()) spdlog::warn("Opening a link failed: {}", opened.error());
}

// Navigation rules. The main frame never leaves the embedded page (see
// on_load_changed); frames inside it may show web content. A link the user
// follows to the web from the page opens in the default browser.
gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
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
          is_web_link(uri))
        open_in_browser(*self, uri);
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

// The main frame stays on the embedded page: a load of anything else is
// stopped (a web link the user followed opens in the browser instead).
// Events wait while the page loads and go out once it has.
void on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer data) {
  auto* self = static_cast<GtkShell::Impl*>(data);
  if (event == WEBKIT_LOAD_STARTED) {
    const char* uri = webkit_web_view_get_uri(self->view);
    if (!is_app_uri(uri)) {
      std::string target = uri ? uri : "";
      webkit_web_view_stop_loading(self->view);
      if (!target.empty() && target == self->followed_link) open_in_browser(*self, target.c_str());
      else spdlog::debug("Navigation of the page refused: {}", target);
      self->followed_link.clear();
      return;
    }
    self->events.page_loading();
  } else if (event == WEBKIT_LOAD_FINISHED) {
    self->events.page_loaded();
    self->flush_events();
  }
}

// New windows are never made.
GtkWidget* on_create(WebKitWebView*, WebKitNavigationAction*, gpointer) { return nullptr; }

// The embedded page may show notifications and use the clipboard; nothing
// else may.
gboolean on_permission_request(WebKitWebView* view, WebKitPermissionRequest* request, gpointer) {
  if (!WEBKIT_IS_NOTIFICATION_PERMISSION_REQUEST(request) && !WEBKIT_IS_CLIPBOARD_PERMISSION_REQUEST(request))
    return FALSE;
  if (is_app_uri(webkit_web_view_get_uri(view))) webkit_permission_request_allow(request);
  else webkit_permission_request_deny(request);
  return TRUE;
}

void on_web_process_terminated(WebKitWebView* view, WebKitWebProcessTerminationReason reason, gpointer) {
  spdlog::error("The page's web process ended ({}); reloading", static_cast<int>(reason));
  webkit_web_view_reload(view);
}

// The last button press, for window dragging.
gboolean on_button_press(GtkWidget*, GdkEventButton* e, gpointer data) {
  GtkShell::Impl::Press press;
  press.button = e->button;
  press.x_root = static_cast<gint>(e->x_root);
  press.y_root = static_cast<gint>(e->y_root);
  press.time = e->time;
  static_cast<GtkShell::Impl*>(data)->last_press = press;
  return FALSE;
}

WebKitWebView* on_automation_create_web_view(WebKitAutomationSession*, gpointer data) {
  return static_cast<GtkShell::Impl*>(data)->view;
}

// A WebDriver session (only with --automation) drives the main web view.
void on_automation_started(WebKitWebContext*, WebKitAutomationSession* session, gpointer data) {
  auto* self = static_cast<GtkShell::Impl*>(data);
  ApplicationInfo info(webkit_application_info_new());
  webkit_application_info_set_name(info.get(), self->config.package_name.c_str());
  webkit_application_info_set_version(info.get(), kAppVersionMajor, kAppVersionMinor, kAppVersionPatch);
  webkit_automation_session_set_application_info(session, info.get());
  g_signal_connect(session, "create-web-view", G_CALLBACK(on_automation_create_web_view), self);
}

// WebKit drops its caches and collects the script heap when the web
// process passes a third of its memory limit, and gives up more at half of
// it. Left alone the limit is the machine's memory up to 3 GB, a browser's
// budget, and what the engine holds for itself (a KB or two of every new
// text it is given, and each patch of a streamed reply is one) goes only
// when its own caches fill, tens of MB later. At this limit it goes once
// the process passes about 100 MB, above what the signed-in page needs.
// Nothing is killed.
constexpr unsigned kWebProcessMemoryLimitMB = 300;

MemoryPressureSettings memory_pressure() {
  MemoryPressureSettings settings(webkit_memory_pressure_settings_new());
  webkit_memory_pressure_settings_set_memory_limit(settings.get(), kWebProcessMemoryLimitMB);
  webkit_memory_pressure_settings_set_conservative_threshold(settings.get(), 1.0 / 3);
  webkit_memory_pressure_settings_set_strict_threshold(settings.get(), 0.5);
  return settings;
}

void add_script(WebKitUserContentManager* content, const char* source, WebKitUserContentInjectedFrames frames) {
  UserScript script(
      webkit_user_script_new(source, frames, WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr));
  webkit_user_content_manager_add_script(content, script.get());
}

}  // namespace

void GtkShell::Impl::build_web_view() {
  bridge = std::make_unique<Bridge>(shell, handlers.command, random_bridge_token(), config.product_name);
  std::string data = data_dir();
  const char* cache_base = g_get_user_cache_dir();
  std::string cache = std::string(cache_base ? cache_base : "/tmp") + "/" + options.identifier;
  std::string webview_data = data.empty() ? std::string() : data + "/webview";
  auto manager = adopt(webkit_website_data_manager_new(
      "base-data-directory", webview_data.empty() ? nullptr : webview_data.c_str(), "base-cache-directory",
      cache.c_str(), nullptr));
  context = adopt(WEBKIT_WEB_CONTEXT(g_object_new(WEBKIT_TYPE_WEB_CONTEXT, "website-data-manager", manager.get(),
                                                 "memory-pressure-settings", memory_pressure().get(), nullptr)));
  // The context has looked for its EGL display; the web process it starts
  // with the view needs the real environment.
  without_gl.end();

  webkit_web_context_register_uri_scheme(context.get(), kScheme.c_str(), serve_asset, this, nullptr);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context.get());
  webkit_security_manager_register_uri_scheme_as_secure(security, kScheme.c_str());
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, kScheme.c_str());

  // The page may show desktop alerts through the web Notification API.
  SecurityOrigin origin(webkit_security_origin_new_for_uri(kOrigin.c_str()));
  GList* allowed = g_list_append(nullptr, origin.get());
  webkit_web_context_initialize_notification_permissions(context.get(), allowed, nullptr);
  g_list_free(allowed);

  if (options.automation) {
    webkit_web_context_set_automation_allowed(context.get(), TRUE);
    g_signal_connect(context.get(), "automation-started", G_CALLBACK(on_automation_started), this);
  }

  content = adopt(webkit_user_content_manager_new());
  connect_bridge();
  add_script(content.get(), top_frame_script(bridge->token()).c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME);
  add_script(content.get(), kSubFrameGuardScript, WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES);

  auto settings = adopt(webkit_settings_new());
  webkit_settings_set_javascript_can_access_clipboard(settings.get(), TRUE);
  webkit_settings_set_enable_developer_extras(settings.get(), options.automation);
  webkit_settings_set_javascript_can_open_windows_automatically(settings.get(), FALSE);
  // Without a GPU, WebKit's accelerated compositing runs on Mesa's software
  // rasterizer: it paints no faster than WebKit's own painting, keeps LLVM
  // and the GL driver in the web process (about 70 MB) and burns cores on
  // every repaint. So compositing is left on only where a GPU renders it.
  if (!gpu) {
    webkit_settings_set_hardware_acceleration_policy(settings.get(), WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
    spdlog::info("No GPU render node: the web view paints without accelerated compositing");
  }

  view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context.get(), "user-content-manager",
                                      content.get(), "settings", settings.get(), "is-controlled-by-automation",
                                      options.automation ? TRUE : FALSE, nullptr));

  g_signal_connect(view, "decide-policy", G_CALLBACK(on_decide_policy), this);
  g_signal_connect(view, "create", G_CALLBACK(on_create), nullptr);
  g_signal_connect(view, "permission-request", G_CALLBACK(on_permission_request), nullptr);
  g_signal_connect(view, "load-changed", G_CALLBACK(on_load_changed), this);
  g_signal_connect(view, "button-press-event", G_CALLBACK(on_button_press), this);
  g_signal_connect(view, "web-process-terminated", G_CALLBACK(on_web_process_terminated), nullptr);
  accept_file_drops();

  std::string start = kOrigin + "/" + config.window.page;
  webkit_web_view_load_uri(view, start.c_str());
}

}  // namespace corvane::gtk
