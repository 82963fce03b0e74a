// Owning handles for the WebKit objects the backend holds, beside the GLib
// ones. Handles of WebKit and GTK objects live and die on the main thread.
#pragma once
#include <webkit2/webkit2.h>

#include "platform/glib_handles.h"

namespace corvane::gtk {

using UserScript = Handle<WebKitUserScript, webkit_user_script_unref>;
using SecurityOrigin = Handle<WebKitSecurityOrigin, webkit_security_origin_unref>;
using ApplicationInfo = Handle<WebKitApplicationInfo, webkit_application_info_unref>;
using ScriptReply = Handle<WebKitScriptMessageReply, webkit_script_message_reply_unref>;
using MemoryPressureSettings = Handle<WebKitMemoryPressureSettings, webkit_memory_pressure_settings_free>;

}  // namespace corvane::gtk
