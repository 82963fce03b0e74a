// Default answers of the program-mode stand-in for the settings the page
// keeps on the account: theme presets, the saved theme, the advanced
// settings record, texting numbers and notification e-mail addresses. All of
// it lives in memory, so a change shows in the next read. Every verification
// code the stand-in "sends" is 123456.
#include <nlohmann/json.hpp>

#include <memory>
#include <mutex>
#include <set>
#include <string>

#include "fake_service/fake_service.h"

namespace corvane::fake {
namespace {

using nlohmann::json;

// Theme, texting and e-mail routes share one Settings object through a shared_ptr, so it lives as
// long as a handler holds it. A handler that uses this state parses the body first, then holds the
// one mutex until the reply is built. Adding a phone or an e-mail takes two calls in order:
// request-code puts the address in a set, then verify-code looks for it there, compares the code
// with this constant and moves the address to the list under a new id. A body that is not a JSON
// object counts as an empty object, so it meets the missing-field checks.
constexpr const char* kCode = "123456";

// The replace handler turns invalid UTF-8 into the replacement character; with the default strict
// handler dump() would throw on such text.
void send_json(httplib::Response& res, const json& value, int status = 200) {
  res.status = status;
  res.set_content(value.dump(-1, ' ', false, json::error_handler_t::replace), "application/json");
}

// With exceptions turned off, malformed text parses to a discarded value, which is not an object,
// so it ends up as {} just like an array or a bare number does.
json parse_body(const httplib::Request& req) {
  json v = json::parse(req.body, nullptr, false);
  return v.is_object() ? v : json::object();
}

// A missing key and a value of another type both read as an empty string, so callers need one
// check for both. A code sent as the number 123456 therefore does not equal the text "123456".
std::string text_member(const json& body, const char* key) {
  auto it = body.find(key);
  return it != body.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// The arguments share one type, so two colours passed in the wrong order still compile; keep calls
// in the order background, surface, raised, text, muted, accent, hover, border.
json palette(const char* bg, const char* surface, const char* raised, const char* text, const char* muted,
             const char* accent, const char* hover, const char* border) {
  return {{"--bg-primary", bg},      {"--bg-secondary", surface}, {"--bg-tertiary", raised},
          {"--text-primary", text},  {"--text-secondary", muted}, {"--accent", accent},
          {"--accent-hover", hover}, {"--border", border}};
}

// The ids in "order" and the keys of "presets" must stay in step. "auto" and "custom" are the two
// ids without a palette here, so a reader of this answer cannot look them up under "presets".
json presets_answer() {
  json presets = {
      {"dark", palette("#0f0f0f", "#1a1a1a", "#252525", "#ffffff", "#888888", "#808080", "#666666", "#2e2e2e")},
      {"light", palette("#ffffff", "#f6f6f7", "#ededf0", "#1a1a1a", "#6b6b6b", "#333333", "#1a1a1a", "#dcdce1")},
      {"midnight", palette("#0b1020", "#131a2e", "#1c2540", "#e6e9f5", "#8d96b5", "#6c8cff", "#5673e0", "#26304d")},
      {"forest", palette("#0f1a14", "#16241c", "#1f3127", "#e8f1ea", "#8fa897", "#4caf78", "#3d9264", "#27392e")},
      {"sand", palette("#faf6ef", "#f2ecdf", "#e9e0cf", "#2b2418", "#7a6e5a", "#a0703a", "#855c2e", "#dfd4bf")},
  };
  // Only this preset has the extra variable, so the palettes do not all have the same set of keys.
  presets["midnight"]["--spark"] = "#7dd3fc";
  // The sequence needs an array of its own because a json object keeps its keys sorted by name,
  // which would give dark, forest, light, midnight, sand.
  json order = json::array({{{"id", "auto"}, {"label", "System (Auto)"}},
                            {{"id", "light"}, {"label", "Light"}},
                            {{"id", "dark"}, {"label", "Dark"}},
                            {{"id", "midnight"}, {"label", "Midnight"}},
                            {{"id", "forest"}, {"label", "Forest"}},
                            {{"id", "sand"}, {"label", "Sand"}},
                            {{"id", "custom"}, {"label", "Custom"}}});
  return {{"presets", presets},
          {"order", order},
          // Every selectable face but the two the page head loads itself.
          {"allFontsHref",
           "https://fonts.googleapis.com/css2?family=Acme&family=Actor&family=Alice&family=Antic"
           "&family=Antic+Didone&family=Anybody&family=Archivo&family=Arimo&family=Arsenal&family=Arvo"
           "&family=Baskervville&family=Besley&family=Bitter&family=Blinker&family=Cardo&family=Carme"
           "&family=Chivo&family=Coda&family=Crimson+Text&family=Didact+Gothic&family=EB+Garamond&family=Esteban"
           "&family=Fenix&family=Figtree&family=Fraunces&family=Gelasio&family=Gilda+Display&family=Jost"
           "&family=Karla&family=Lato&family=Literata&family=Lora&family=Lustria&family=Magra&family=Mako"
           "&family=Manrope&family=Manuale&family=Marmelad&family=Merriweather&family=Metrophobic&family=Montaga"
           "&family=Montserrat&family=Mulish&family=Murecho&family=Nobile&family=Noto+Serif&family=Numans"
           "&family=Nunito&family=Nunito+Sans&family=Overpass&family=Ovo&family=Pathway+Extreme&family=Piazzolla"
           "&family=Playfair&family=Poly&family=Prata&family=Public+Sans&family=Raleway&family=Rethink+Sans"
           "&family=Roboto&family=Rubik&family=Rufina&family=Scope+One&family=Shanti&family=Sofia+Sans"
           "&family=Spectral&family=Telex&family=Tenor+Sans&family=Tinos&family=Ubuntu&family=Unna&family=Varela"
           "&display=swap"}};
}

// Handlers run on the server's threads, so hold m for every read or write of the other members;
// new_id() takes no lock itself.
struct Settings {
  std::mutex m;
  // Null until the first save, and the GET route passes that null on as it is.
  json theme_config = nullptr;
  // Starts as an empty object, so a read before the first save answers {} and not null.
  json advanced = json::object();
  // Texting.
  int next_id = 1;
  // Filled by verify-code alone, so what is listed here has been verified.
  json numbers = json::array();
  json phone_settings = {{"groupsEnabled", false}, {"groupsVerifiedOnly", false}, {"groupTriggerPhrase", ""},
                         {"imessageCardsEnabled", true}, {"groupToolsDefault", false}};
  // Entries are compared byte by byte: a number requested as "+1 555" and verified as "+1555" does
  // not match. Asking twice leaves one entry.
  std::set<std::string> phones_sent_a_code;
  // Notification e-mails.
  json emails = json::array();
  // The same bookkeeping for e-mail addresses, where a difference in letter case is enough to
  // miss.
  std::set<std::string> emails_sent_a_code;

  // Phones and e-mails draw on one counter, so a first phone gets "ph-1" and an e-mail verified
  // after it "em-2". The caller holds m.
  std::string new_id(const char* prefix) { return std::string(prefix) + "-" + std::to_string(next_id++); }
};

// Stops at the first match, because erase() invalidates the iterator the loop stands on. An
// unknown id changes nothing; a missing one arrives as null, which equals no stored id since those
// are strings. The remove routes answer ok in both cases, so repeating a removal does no harm.
void remove_by_id(json& list, const json& id) {
  for (auto it = list.begin(); it != list.end(); ++it) {
    if ((*it)["id"] == id) {
      list.erase(it);
      return;
    }
  }
}

void add_theme_routes(FakeService& s, const std::shared_ptr<Settings>& st) {
  s.on("GET", "/app/theme/presets", [](const httplib::Request&, httplib::Response& res) {
    send_json(res, presets_answer());
  });
  s.on("GET", "/app/settings/theme", [st](const httplib::Request&, httplib::Response& res) {
    std::lock_guard l(st->m);
    send_json(res, {{"theme_config", st->theme_config}});
  });
  s.on("POST", "/app/settings/theme", [st](const httplib::Request& req, httplib::Response& res) {
    json body = parse_body(req);
    // contains() comes first because operator[] on a non-const json would add a null "preset" to
    // the body.
    if (!body.contains("preset") || !body["preset"].is_string()) {
      send_json(res, {{"error", "preset required"}}, 400);
      return;
    }
    std::lock_guard l(st->m);
    // Replaces the saved theme with the whole body, so keys from an earlier save that are not sent
    // again are gone. The advanced settings below are merged instead.
    st->theme_config = body;
    send_json(res, {{"ok", true}, {"theme_config", body}});
  });
  s.on("GET", "/app/settings/advanced", [st](const httplib::Request&, httplib::Response& res) {
    std::lock_guard l(st->m);
    send_json(res, {{"advanced_settings", st->advanced}});
  });
  // Each POST carries only the keys it changes.
  s.on("POST", "/app/settings/advanced", [st](const httplib::Request& req, httplib::Response& res) {
    json body = parse_body(req);
    std::lock_guard l(st->m);
    // The merge is one level deep: after {"a":1}, a POST of {"b":2} leaves both keys, while a
    // nested object is replaced as a whole. A key can be set to null but not removed this way.
    st->advanced.update(body);
    send_json(res, {{"ok", true}, {"advanced_settings", st->advanced}});
  });
}

// Takes no lock, so the caller must hold st.m. The number to text appears once at least one phone
// is verified; before that "textingNumbers" is an empty list.
json phone_answer(const Settings& st) {
  json texting = json::array();
  if (!st.numbers.empty()) texting.push_back({{"display", "+1 (555) 010-0199"}});
  return {{"numbers", st.numbers},
          {"textingNumbers", texting},
          {"settings", st.phone_settings},
          {"defaultGroupTrigger", "CorvaneBot"}};
}

void add_phone_routes(FakeService& s, const std::shared_ptr<Settings>& st) {
  s.on("GET", "/app/phone/numbers", [st](const httplib::Request&, httplib::Response& res) {
    std::lock_guard l(st->m);
    send_json(res, phone_answer(*st));
  });
  s.on("POST", "/app/phone/request-code", [st](const httplib::Request& req, httplib::Response& res) {
    std::string phone = text_member(parse_body(req), "phone");
    // The test looks at the leading plus sign alone; spaces and digits after it are stored as
    // typed.
    if (phone.empty() || phone[0] != '+') {
      send_json(res, {{"error", "Enter the number with its country code, like +1 555 123 4567."}}, 400);
      return;
    }
    std::lock_guard l(st->m);
    st->phones_sent_a_code.insert(phone);
    send_json(res, {{"ok", true}});
  });
  s.on("POST", "/app/phone/verify-code", [st](const httplib::Request& req, httplib::Response& res) {
    json body = parse_body(req);
    std::string phone = text_member(body, "phone");
    std::lock_guard l(st->m);
    // A phone that asked for no code and a wrong code get the same answer. A wrong try leaves the
    // phone in the set, so the right code still works afterwards without a new request.
    if (!st->phones_sent_a_code.count(phone) || text_member(body, "code") != kCode) {
      send_json(res, {{"error", "That code is not right. Check the text and try again."}}, 400);
      return;
    }
    // Uses up the request, so sending the same verify call again is refused until another code is
    // requested.
    st->phones_sent_a_code.erase(phone);
    st->numbers.push_back({{"id", st->new_id("ph")}, {"phone_e164", phone}, {"verified", true}});
    send_json(res, {{"ok", true}});
  });
  s.on("POST", "/app/phone/remove", [st](const httplib::Request& req, httplib::Response& res) {
    json body = parse_body(req);
    std::lock_guard l(st->m);
    remove_by_id(st->numbers, body.value("id", json()));
    send_json(res, {{"ok", true}});
  });
  s.on("POST", "/app/phone/settings", [st](const httplib::Request& req, httplib::Response& res) {
    json body = parse_body(req);
    std::lock_guard l(st->m);
    // Just these three keys are copied, and one that is absent keeps its stored value. The two
    // other switches have routes of their own below.
    for (const char* key : {"groupsEnabled", "groupsVerifiedOnly", "groupTriggerPhrase"}) {
      if (body.contains(key)) st->phone_settings[key] = body[key];
    }
    send_json(res, {{"ok", true}, {"settings", st->phone_settings}});
  });
  s.on("POST", "/app/phone/imessage-cards", [st](const httplib::Request& req, httplib::Response& res) {
    json body = parse_body(req);
    std::lock_guard l(st->m);
    // Without "enabled" the switch goes on, which is also its starting value; the group tools
    // default below falls back to off for the same reason.
    st->phone_settings["imessageCardsEnabled"] = body.value("enabled", true);
    send_json(res, {{"ok", true}});
  });
  s.on("POST", "/app/phone/group-tools-default", [st](const httplib::Request& req, httplib::Response& res) {
    json body = parse_body(req);
    std::lock_guard l(st->m);
    st->phone_settings["groupToolsDefault"] = body.value("enabled", false);
    send_json(res, {{"ok", true}});
  });
  s.on("POST", "/app/phone/intro", [](const httplib::Request&, httplib::Response& res) {
    send_json(res, {{"ok", true}});
  });
}

void add_email_routes(FakeService& s, const std::shared_ptr<Settings>& st) {
  s.on("GET", "/app/notification-emails", [st](const httplib::Request&, httplib::Response& res) {
    std::lock_guard l(st->m);
    send_json(res, {{"emails", st->emails}});
  });
  s.on("POST", "/app/notification-emails/request-code", [st](const httplib::Request& req, httplib::Response& res) {
    std::string email = text_member(parse_body(req), "email");
    // An "@" anywhere in the text is enough to pass.
    if (email.find('@') == std::string::npos) {
      send_json(res, {{"error", "Enter a valid email address."}}, 400);
      return;
    }
    std::lock_guard l(st->m);
    st->emails_sent_a_code.insert(email);
    send_json(res, {{"ok", true}});
  });
  s.on("POST", "/app/notification-emails/verify-code", [st](const httplib::Request& req, httplib::Response& res) {
    json body = parse_body(req);
    std::string email = text_member(body, "email");
    std::lock_guard l(st->m);
    if (!st->emails_sent_a_code.count(email) || text_member(body, "code") != kCode) {
      send_json(res, {{"error", "That code is not right. Check the e-mail and try again."}}, 400);
      return;
    }
    st->emails_sent_a_code.erase(email);
    st->emails.push_back({{"id", st->new_id("em")}, {"email", email}, {"label", nullptr}, {"verified", true}});
    send_json(res, {{"ok", true}});
  });
  s.on("POST", "/app/notification-emails/remove", [st](const httplib::Request& req, httplib::Response& res) {
    json body = parse_body(req);
    std::lock_guard l(st->m);
    remove_by_id(st->emails, body.value("id", json()));
    send_json(res, {{"ok", true}});
  });
}

// The state is created inside the function, so each service set up through it starts from the
// defaults and shares nothing with another.
const RouteRegistrar settings("settings", [](FakeService& s) {
  auto st = std::make_shared<Settings>();
  add_theme_routes(s, st);
  add_phone_routes(s, st);
  add_email_routes(s, st);
});

}  // namespace
}  // namespace corvane::fake
