// The agent-action cards the stand-in's chat can play: armed through the
// control route, their events go into the next turn's stream, after the
// reply's text and before "done".
#pragma once
#include <nlohmann/json.hpp>

#include <string>
#include <utility>
#include <vector>

#include "fake_service/fake_service.h"

namespace corvane::fake {

using CardEvent = std::pair<std::string, nlohmann::json>;

// The events armed for the next turn of this service (taken once; empty
// when nothing is armed).
std::vector<CardEvent> take_armed_card_events(FakeService& service);

}  // namespace corvane::fake
