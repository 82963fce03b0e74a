// The stand-in's stash, projects and search: one store per service, since
// stash items belong to projects and the search finds stash items.
#pragma once
#include <nlohmann/json.hpp>

#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "fake_service/fake_service.h"

namespace corvane::fake::omni {

using nlohmann::json;

struct Store {
  std::mutex m;
  int next_id = 1;
  json stash = json::array();     // newest first
  json projects = json::array();  // {id, name, description, color, created_at}
  // "task:12" -> {project_id, item}: what a project holds besides stash items.
  std::map<std::string, json> assigned;
  std::string next(const char* prefix) { return prefix + std::to_string(next_id++); }
};

void send(httplib::Response& res, const json& value, int status = 200);
json body_of(const httplib::Request& req);
std::string lower(std::string s);
json* find_by_id(json& list, const std::string& id);

// GET on the stand-in itself, with the caller's credentials: the search and
// the projects read the lists other areas of the stand-in keep. `key` names
// the list in the answer; an unreachable or odd answer gives an empty list.
json list_from(const FakeService& s, const httplib::Request& req, const std::string& path, const std::string& key);

void add_stash_routes(FakeService& s, std::shared_ptr<Store> store);
void add_project_routes(FakeService& s, std::shared_ptr<Store> store);
void add_search_routes(FakeService& s, std::shared_ptr<Store> store);

}  // namespace corvane::fake::omni
