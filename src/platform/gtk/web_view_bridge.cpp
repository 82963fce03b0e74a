// The bridge's WebKit side: the page's script messages handed to the
// backend-neutral Bridge and its answers handed back, and the events
// delivered to the page. Both cross as arguments, never as script text.
#include <spdlog/spdlog.h>

#include "base/utf8_text.h"
#include "platform/gtk/gtk_shell_impl.h"
#include "platform/page_scripts.h"

namespace corvane::gtk {
namespace {

// A message's reply, waiting for its answer; main thread only.
struct PendingReply {
  ScriptReply reply;
  Owned<JSCContext> context;
};

void send_answer(PendingReply& pending, const BridgeAnswer& answer) {
  if (answer.refused) {
    webkit_script_message_reply_return_error_message(pending.reply.get(), answer.text.c_str());
    return;
  }
  // The envelope goes as its JSON text, which the page's wrapper parses:
  // WebKit copies a string across far faster than an object tree, and the
  // result's members keep the order they were written in.
  auto value = adopt(jsc_value_new_string(pending.context.get(), answer.text.c_str()));
  webkit_script_message_reply_return_value(pending.reply.get(), value.get());
}

gboolean on_script_message(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply,
                           gpointer data) {
  static_cast<GtkShell::Impl*>(data)->receive_message(value, reply);
  return TRUE;
}

void on_event_delivered(GObject* source, GAsyncResult* result, gpointer) {
  GError* error = nullptr;
  auto value = adopt(webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(source), result, &error));
  if (error) spdlog::debug("Event not delivered: {}", gerror_text(error));
}

}  // namespace

void GtkShell::Impl::connect_bridge() {
  webkit_user_content_manager_register_script_message_handler_with_reply(content.get(), "corvane", nullptr);
  g_signal_connect(content.get(), "script-message-with-reply-received::corvane", G_CALLBACK(on_script_message), this);
}

void GtkShell::Impl::receive_message(JSCValue* value, WebKitScriptMessageReply* reply) {
  // The top frame's wrapper sends the message's JSON text; anything else
  // (a frame without the wrapper) is written as JSON here, and refused.
  GText text(jsc_value_is_string(value) ? jsc_value_to_string(value) : jsc_value_to_json(value, 0));
  const char* uri = webkit_web_view_get_uri(view);
  // The reply and its context are held until the answer, which may come
  // from a worker thread; they are let go on the main thread.
  auto* pending = new PendingReply{ScriptReply(webkit_script_message_reply_ref(reply)),
                                   hold(jsc_value_get_context(value))};
  bridge->receive(text ? text.get() : "", uri ? uri : "", [this, pending](BridgeAnswer answer) {
    post([pending, answer = std::move(answer)] {
      std::unique_ptr<PendingReply> owned(pending);
      send_answer(*owned, answer);
    });
  });
}

void GtkShell::Impl::flush_events() {
  std::string batch = events.take();
  if (!view || batch.empty()) return;  // no view: the program is quitting
  deliver(std::move(batch));
}

void GtkShell::Impl::deliver(std::string batch) {
  // The text is handed over without a copy. GLib is told it is a valid
  // string, so the check it would make is made here, by the faster one
  // (JSON text holds no NUL byte; one that came anyway ends the text there,
  // as GLib's own string would).
  if (!is_valid_utf8(batch)) batch = utf8_lossy(batch);
  if (auto nul = batch.find('\0'); nul != std::string::npos) batch.resize(nul);
  auto* text = new std::string(std::move(batch));
  GVariant* value = g_variant_new_from_data(
      G_VARIANT_TYPE_STRING, text->c_str(), text->size() + 1, TRUE,
      [](gpointer owned) { delete static_cast<std::string*>(owned); }, text);
  GVariantBuilder args;
  g_variant_builder_init(&args, G_VARIANT_TYPE_VARDICT);
  g_variant_builder_add(&args, "{sv}", "batch", value);
  // WebKit reads the arguments during the call and never sinks a floating
  // reference, so the dictionary is held here and let go after the call:
  // handed over floating it outlived every batch, with a copy of its text.
  GVariantHandle arguments(g_variant_ref_sink(g_variant_builder_end(&args)));
  webkit_web_view_call_async_javascript_function(view, kEmitEventsScript, -1, arguments.get(), nullptr, nullptr,
                                                 nullptr, on_event_delivered, nullptr);
}

}  // namespace corvane::gtk
