/*
 * Keeps small text values per application and key in the Secret Service, or in a map once that
 * service has failed. Each call packs its request into a Pending, which goes to libsecret and
 * comes back in finished(), or is completed at once by in_memory(). The first error switches the
 * store to memory for the rest of its life and replays the failed request there, so the caller
 * gets a normal answer. Pending holds a plain pointer to the store, which must therefore outlive
 * its outstanding calls.
 */
#include "platform/gtk/secret_store.h"

#include <libsecret/secret.h>
#include <spdlog/spdlog.h>

#include <memory>

#include "platform/glib_handles.h"

namespace corvane::gtk {
namespace {

using SecretText = Handle<gchar, secret_password_free>;

// Items are found by schema name, application and key together, so changing any of these hides
// values already stored.
const SecretSchema* schema() {
  static const SecretSchema s = {
      "com.corvane.desktop.Store",
      SECRET_SCHEMA_NONE,
      {{"application", SECRET_SCHEMA_ATTRIBUTE_STRING}, {"key", SECRET_SCHEMA_ATTRIBUTE_STRING}, {nullptr, {}}},
      0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
  return &s;
}

// Holds copies of key and value, because the request may have to be replayed in memory after the
// caller's texts are gone.
struct Pending {
  SecretStore* store;
  std::string key;
  std::string value;
  enum { get, set, remove } op;
  SecretStore::Done done;
};

// Finishes an operation in memory (the fallback).
void in_memory(Pending& p) {
  switch (p.op) {
    case Pending::get: {
      auto it = p.store->memory.find(p.key);
      p.done(it == p.store->memory.end() ? std::optional<std::string>() : std::optional<std::string>(it->second));
      break;
    }
    case Pending::set:
      p.store->memory[p.key] = p.value;
      p.done(std::optional<std::string>());
      break;
    case Pending::remove:
      p.store->memory.erase(p.key);
      p.done(std::optional<std::string>());
      break;
  }
}

void finished(GObject*, GAsyncResult* result, gpointer data) {
  std::unique_ptr<Pending> p(static_cast<Pending*>(data));
  GError* error = nullptr;
  std::optional<std::string> value;
  switch (p->op) {
    case Pending::get: {
      // A null result means either no such item or an error; `error`, checked below, tells them
      // apart.
      if (SecretText secret{secret_password_lookup_finish(result, &error)}) value = secret.get();
      break;
    }
    case Pending::set:
      secret_password_store_finish(result, &error);
      break;
    case Pending::remove:
      // The returned flag is ignored on purpose of the check below: removing an absent key sets no
      // error and so counts as done.
      secret_password_clear_finish(result, &error);
      break;
  }
  if (GErrorHandle failed{error}) {
    p->store->fall_back(error_text(failed.get()));
    in_memory(*p);
    return;
  }
  p->done(value);
}

}  // namespace

SecretStore::SecretStore(std::string id) : application_id(std::move(id)) {}

void SecretStore::fall_back(const std::string& why) {
  // Several calls may be under way when the service fails; only the first failure is logged.
  if (memory_only_) return;
  memory_only_ = true;
  spdlog::warn("Protected store unavailable ({}); the session is kept in memory for this run only", why);
}

void SecretStore::get(const std::string& key, Done done) {
  auto* p = new Pending{this, key, {}, Pending::get, std::move(done)};
  // On this path `done` runs before the call returns; otherwise it runs later, from the main loop.
  if (memory_only_) {
    in_memory(*p);
    delete p;
    return;
  }
  secret_password_lookup(schema(), nullptr, finished, p, "application", application_id.c_str(), "key", key.c_str(),
                         nullptr);
}

void SecretStore::set(const std::string& key, const std::string& value, Done done) {
  auto* p = new Pending{this, key, value, Pending::set, std::move(done)};
  if (memory_only_) {
    in_memory(*p);
    delete p;
    return;
  }
  std::string label = "Corvane Desktop: " + key;
  secret_password_store(schema(), SECRET_COLLECTION_DEFAULT, label.c_str(), value.c_str(), nullptr, finished, p,
                        "application", application_id.c_str(), "key", key.c_str(), nullptr);
}

void SecretStore::remove(const std::string& key, Done done) {
  auto* p = new Pending{this, key, {}, Pending::remove, std::move(done)};
  if (memory_only_) {
    in_memory(*p);
    delete p;
    return;
  }
  secret_password_clear(schema(), nullptr, finished, p, "application", application_id.c_str(), "key", key.c_str(),
                        nullptr);
}

}  // namespace corvane::gtk
