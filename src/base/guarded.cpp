/*
 * Each operation runs under one lock, so one insert satisfies at most one take.
 */
#include "base/guarded.h"

namespace corvane {

void insert_id(IdSet& set, const std::string& id) {
  set.with([&](auto& ids) { ids.insert(id); });
}

bool take_id(IdSet& set, const std::string& id) {
  return set.with([&](auto& ids) { return ids.erase(id) != 0; });
}

}  // namespace corvane
