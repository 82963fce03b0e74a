// The registration of the stand-in's stash, projects and search routes,
// which share one store (the search itself is routes_mentions.cpp).
#include "fake_service/omni_store.h"

namespace corvane::fake::omni {

namespace {
const RouteRegistrar omni_routes("stash, projects and search", [](FakeService& s) {
  auto store = std::make_shared<Store>();
  add_stash_routes(s, store);
  add_project_routes(s, store);
  add_search_routes(s, store);
});
}  // namespace

}  // namespace corvane::fake::omni
