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

// What a conversation keeps of a turn's cards on its reply, as the service
// returns them with the conversation: the clarify card, the browser
// take-over and the runbook proposal.
void keep_cards_on_message(nlohmann::json& message, const std::vector<CardEvent>& cards);

}  // namespace corvane::fake
