// One item handed to the agents through submit_to_inbox: read from the page
// and written, with its two defaults filled in, as the request body.
#pragma once
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "app/app_info.h"
#include "base/record.h"

namespace corvane {

struct InboxSubmitPayload {
  std::optional<std::string> source_url;
  std::optional<std::string> page_title;
  std::optional<std::string> selected_text;
  std::optional<std::string> intent;
  json payload;  // must appear; null is a value
  std::optional<std::vector<std::string>> tags;
  std::optional<std::string> notes;
  std::string source = "desktop";                                      // missing: "desktop"; null refused
  std::optional<std::string> client_version = std::string(kAppVersion);  // missing: ours; null: absent
  static constexpr std::string_view record_name = "InboxSubmitPayload";
  static constexpr auto fields() {
    using P = InboxSubmitPayload;
    return std::tuple{field("source_url", &P::source_url),
                      field("page_title", &P::page_title),
                      field("selected_text", &P::selected_text),
                      field("intent", &P::intent),
                      field("payload", &P::payload),
                      field("tags", &P::tags),
                      field("notes", &P::notes),
                      field("source", &P::source).defaulted(),
                      field("client_version", &P::client_version).defaulted()};
  }
};

}  // namespace corvane
