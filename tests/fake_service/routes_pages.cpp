// The stand-in's pages: Markdown pages kept in memory, one system page to
// start with.
//   GET  /app/pages?q&projectId&sort&limit    {pages: summaries, total}
//   POST /app/pages {title, content}          {page}
//   GET|PUT|DELETE /app/pages/{id}            {page} (PUT: {title, content, slug})
//   POST|DELETE /app/pages/{id}/share         PUT|DELETE /app/pages/{id}/global
//   POST /app/pages/share/disable-all         POST /app/pages/improve-content
#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "fake_service/fake_service.h"

namespace corvane::fake {
namespace {

using json = nlohmann::json;

// Serves HTTP routes that list, create, edit, share and delete pages, each page a JSON object in
// one PageStore that the handlers share under its mutex. New pages come from make_page and edits
// end in touch, which keeps the time, order and size fields in step with the content. Sharing and
// global changes skip touch, so they do not move a page in the default order. Replies that carry a
// page pass through view_of or summary_of, which strip the internal counters from a copy.
struct PageStore {
  std::mutex mutex;
  std::vector<json> pages;  // full pages, oldest first
  int next = 1;
  long long tick = 0;  // orders pages changed within the same second
};

// Path segment `i` of /app/pages/{3}/..., percent-decoded (the stand-in
// does not fill the regular expression's matches).
std::string segment(const httplib::Request& req, std::size_t i) {
  std::vector<std::string> parts;
  std::string part;
  for (char c : req.path) {
    if (c == '/') {
      parts.push_back(part);
      part.clear();
    } else {
      part += c;
    }
  }
  // The last part has no slash after it, so the loop leaves it in "part". For
  // "/app/pages/pg1/share" the parts are "", "app", "pages", "pg1", "share", with the id at index
  // 3.
  parts.push_back(part);
  return i < parts.size() ? httplib::detail::decode_url(parts[i], false) : "";
}

void answer(httplib::Response& res, const json& v, int status = 200) {
  res.status = status;
  res.set_content(v.dump(-1, ' ', false, json::error_handler_t::replace), "application/json");
}

json body_of(const httplib::Request& req) {
  // Parsing without exceptions turns bad JSON into a discarded value, so callers get an empty
  // object and their fallbacks apply.
  json b = json::parse(req.body, nullptr, false);
  return b.is_object() ? b : json::object();
}

// A value of another type counts as missing: {"title": 5} gives the fallback. An empty string is
// returned as it is, so callers that don't want one must check.
std::string text_or(const json& b, const char* key, const std::string& fallback = "") {
  auto it = b.find(key);
  return it != b.end() && it->is_string() ? it->get<std::string>() : fallback;
}

std::string lower(std::string s) {
  // Goes through unsigned char because tolower is undefined for negative values, which bytes above
  // 127 can be where char is signed.
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return s;
}

// ASCII letters and digits kept, every other run one "-".
std::string slug_of(const std::string& title) {
  std::string out;
  bool dash = false;
  for (unsigned char c : title) {
    if (std::isalnum(c) && c < 128) {
      // The dash is written only once another kept character follows, so none is left at either
      // end: " Hello, World!" becomes "hello-world".
      if (dash && !out.empty()) out += '-';
      out += static_cast<char>(std::tolower(c));
      dash = false;
    } else {
      dash = true;
    }
  }
  // The text is pure ASCII here, so cutting at 80 cannot split a character. A title without ASCII
  // letters or digits gives an empty slug.
  return out.substr(0, 80);
}

// Leaves content_size in place, so a list can show the size without carrying the text.
json summary_of(const json& page) {
  json s = page;
  s.erase("content");
  s.erase("referencing_tasks");
  s.erase("tick");
  s.erase("created_tick");
  return s;
}

json view_of(const json& page) {
  json v = page;
  v.erase("tick");
  v.erase("created_tick");
  return v;
}

// Call it after the content is set, since the size in bytes is taken from the stored content. The
// growing tick orders changes that share the same updated_at.
void touch(PageStore& st, json& page) {
  page["updated_at"] = now_iso();
  page["tick"] = ++st.tick;
  page["content_size"] = page.value("content", std::string()).size();
}

json make_page(PageStore& st, const std::string& title, const std::string& content) {
  // created_tick is set to the value touch is about to assign, so both start equal. The first page
  // gets 1 and 1; if it is edited next, tick becomes 2 and created_tick stays 1. The caller has to
  // add the page to the store.
  json page = {{"id", "pg" + std::to_string(st.next++)}, {"title", title}, {"slug", slug_of(title)},
               {"content", content}, {"deletable", true}, {"is_global", false}, {"is_public", false},
               {"share_url", nullptr}, {"referencing_tasks", json::array()}, {"created_tick", st.tick + 1}};
  touch(st, page);
  return page;
}

void sort_pages(std::vector<json>& list, const std::string& sort) {
  // The comparisons are strict, as stable_sort requires, and equal pages keep their order from the
  // store. An unknown sort name falls through to the latest change first.
  auto by = [&](const json& a, const json& b) {
    if (sort == "created") return a.value("created_tick", 0LL) > b.value("created_tick", 0LL);
    if (sort == "title_asc") return lower(a.value("title", "")) < lower(b.value("title", ""));
    if (sort == "title_desc") return lower(a.value("title", "")) > lower(b.value("title", ""));
    if (sort == "size_desc") return a.value("content_size", 0LL) > b.value("content_size", 0LL);
    if (sort == "size_asc") return a.value("content_size", 0LL) < b.value("content_size", 0LL);
    return a.value("tick", 0LL) > b.value("tick", 0LL);
  };
  std::stable_sort(list.begin(), list.end(), by);
}

const RouteRegistrar pages("pages", [](FakeService& s) {
  auto store = std::make_shared<PageStore>();
  {
    // Runs before the handlers below are registered, so the store is used without the lock.
    json welcome = make_page(*store, "Working with agents",
                             "# Working with agents\n\nPages hold notes your agents can read.\n\n"
                             "- Keep one page **global** for context every agent sees.\n"
                             "- Share a page by its public link.\n");
    welcome["deletable"] = false;
    store->pages.push_back(welcome);
  }
  auto with = [store](auto fn) {
    return [store, fn](const httplib::Request& req, httplib::Response& res) {
      std::lock_guard l(store->mutex);
      fn(*store, req, res);
    };
  };
  // Returns a pointer into the vector, valid until pages are added or erased. On null the 404 has
  // already been written, and callers just return.
  auto find = [](PageStore& st, const httplib::Request& req, httplib::Response& res) -> json* {
    std::string id = segment(req, 3);
    for (auto& p : st.pages)
      if (p["id"] == id) return &p;
    answer(res, {{"error", "Page not found"}}, 404);
    return nullptr;
  };

  s.on("GET", "/app/pages", with([](PageStore& st, const httplib::Request& req, httplib::Response& res) {
         std::string q = lower(req.has_param("q") ? req.get_param_value("q") : "");
         std::string project = req.has_param("projectId") ? req.get_param_value("projectId") : "";
         std::vector<json> list;
         for (const auto& p : st.pages) {
           // A page stays if either its title or its content holds the text, whatever the ASCII
           // case.
           if (!q.empty() && lower(p.value("title", "")).find(q) == std::string::npos &&
               lower(p.value("content", "")).find(q) == std::string::npos)
             continue;
           if (!project.empty() && !(p.contains("project") && p["project"].is_object() &&
                                     p["project"].value("id", "") == project))
             continue;
           list.push_back(p);
         }
         sort_pages(list, req.has_param("sort") ? req.get_param_value("sort") : "updated");
         std::size_t limit = 500;
         // Text that isn't a number reads as 0 and gives an empty list; larger values are capped
         // at 500.
         if (req.has_param("limit")) limit = std::min<std::size_t>(500, std::strtoul(req.get_param_value("limit").c_str(), nullptr, 10));
         json out = json::array();
         for (std::size_t i = 0; i < list.size() && i < limit; ++i) out.push_back(summary_of(list[i]));
         // The total counts the matches before the limit: 12 matches with limit=5 give 5 pages and
         // a total of 12.
         answer(res, {{"pages", out}, {"total", list.size()}});
       }));
  s.on("POST", "/app/pages", with([](PageStore& st, const httplib::Request& req, httplib::Response& res) {
         json b = body_of(req);
         std::string title = text_or(b, "title", "Untitled");
         // The fallback above covers a missing title; an empty one that was sent is caught here.
         json page = make_page(st, title.empty() ? "Untitled" : title, text_or(b, "content"));
         st.pages.push_back(page);
         answer(res, {{"page", view_of(page)}});
       }));
  s.on("GET", "/app/pages/([^/]+)", with([find](PageStore& st, const httplib::Request& req, httplib::Response& res) {
         if (json* p = find(st, req, res)) answer(res, {{"page", view_of(*p)}});
       }));
  s.on("PUT", "/app/pages/([^/]+)", with([find](PageStore& st, const httplib::Request& req, httplib::Response& res) {
         json* p = find(st, req, res);
         if (!p) return;
         json b = body_of(req);
         (*p)["title"] = text_or(b, "title", (*p)["title"]);
         (*p)["content"] = text_or(b, "content", (*p)["content"]);
         // Without a usable slug in the request the slug is rebuilt from the title just stored, so
         // the title has to be set first. The old slug is not kept.
         std::string slug = slug_of(text_or(b, "slug"));
         (*p)["slug"] = slug.empty() ? slug_of((*p)["title"].get<std::string>()) : slug;
         touch(st, *p);
         answer(res, {{"page", view_of(*p)}});
       }));
  s.on("DELETE", "/app/pages/([^/]+)", with([find](PageStore& st, const httplib::Request& req, httplib::Response& res) {
         json* p = find(st, req, res);
         if (!p) return;
         // A global page has to lose that mark before it can be deleted; the welcome page is
         // refused either way.
         if (!p->value("deletable", true) || p->value("is_global", false)) {
           answer(res, {{"error", "This page cannot be deleted"}}, 400);
           return;
         }
         // Copied because remove_if moves pages within the vector, so what p points at can change
         // during the removal.
         std::string id = (*p)["id"];
         st.pages.erase(std::remove_if(st.pages.begin(), st.pages.end(), [&](const json& x) { return x["id"] == id; }),
                        st.pages.end());
         answer(res, {{"ok", true}});
       }));
  s.on("POST", "/app/pages/([^/]+)/share", with([find](PageStore& st, const httplib::Request& req, httplib::Response& res) {
         if (json* p = find(st, req, res)) {
           (*p)["is_public"] = true;
           (*p)["share_url"] = "https://pages.brindlefox.example/p/" + (*p)["slug"].get<std::string>();
           answer(res, {{"page", view_of(*p)}});
         }
       }));
  s.on("DELETE", "/app/pages/([^/]+)/share", with([find](PageStore& st, const httplib::Request& req, httplib::Response& res) {
         if (json* p = find(st, req, res)) {
           (*p)["is_public"] = false;
           (*p)["share_url"] = nullptr;
           answer(res, {{"ok", true}});
         }
       }));
  s.on("PUT", "/app/pages/([^/]+)/global", with([find](PageStore& st, const httplib::Request& req, httplib::Response& res) {
         json* p = find(st, req, res);
         if (!p) return;
         // Counts bytes: 8000 pass, 8001 are refused. Checking before the loop below means a
         // refusal leaves the current global page in place.
         if (p->value("content", std::string()).size() > 8000) {
           answer(res, {{"error", "Global page content is too long"}}, 400);
           return;
         }
         // Clearing the others first keeps at most one page global.
         for (auto& other : st.pages) other["is_global"] = false;
         (*p)["is_global"] = true;
         answer(res, {{"ok", true}});
       }));
  s.on("DELETE", "/app/pages/([^/]+)/global", with([find](PageStore& st, const httplib::Request& req, httplib::Response& res) {
         if (json* p = find(st, req, res)) {
           (*p)["is_global"] = false;
           answer(res, {{"ok", true}});
         }
       }));
  s.on("POST", "/app/pages/share/disable-all", with([](PageStore& st, const httplib::Request&, httplib::Response& res) {
         for (auto& p : st.pages) {
           p["is_public"] = false;
           p["share_url"] = nullptr;
         }
         answer(res, {{"ok", true}});
       }));
  s.on("POST", "/app/pages/improve-content", with([](PageStore&, const httplib::Request& req, httplib::Response& res) {
         // Trailing whitespace goes first, so exactly one blank line separates the text from the
         // added note. No stored page is changed.
         std::string content = text_or(body_of(req), "content");
         while (!content.empty() && std::isspace(static_cast<unsigned char>(content.back()))) content.pop_back();
         answer(res, {{"improved", content + "\n\n> Tidied by the assistant.\n"}});
       }));
});

}  // namespace
}  // namespace corvane::fake
