// The record readers on any text: reading never crashes, and what was read
// is written and read back to the same record (the written text is stable).
// The first byte picks the record; the rest is the JSON text.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/watched_folder.h"
#include "base/record.h"
#include "service/inbox_records.h"
#include "service/inbox_submit_payload.h"
#include "service/notification_records.h"
#include "service/sign_in_records.h"
#include "service/tasks_export_args.h"
#include "service/tasks_request_args.h"
#include "service/team_agent_records.h"
#include "service/vaultry_records.h"
#include "shell/update_check_state.h"

using namespace corvane;

namespace {

template <class T>
void round_trip(std::string_view text) {
  auto first = read_text<T>(text);
  auto parsed = read_parsed<T>(parse_json_value(text).value_or(json()));
  if (!first) return;
  std::string written = to_json_text(*first);
  auto again = read_text<T>(written);
  if (!again) {
    std::fprintf(stderr, "written text does not read back: %s\n%s\n", again.error().c_str(), written.c_str());
    std::abort();
  }
  if (to_json_text(*again) != written) {
    std::fprintf(stderr, "read back differs:\n%s\n%s\n", written.c_str(), to_json_text(*again).c_str());
    std::abort();
  }
}

// Records whose keys on reading differ from the written ones: read only.
template <class T>
void read_only(std::string_view text) {
  auto first = read_text<T>(text);
  if (first) (void)to_json_text(*first);
  (void)read_parsed<T>(parse_json_value(text).value_or(json()));
}

using Reader = void (*)(std::string_view);
constexpr Reader kReaders[] = {
    round_trip<TasksRequestArgs>,
    round_trip<TasksExportArgs>,
    round_trip<InboxSubmitPayload>,
    round_trip<WatchFolderRequest>,
    round_trip<std::vector<WatchedFolder>>,
    round_trip<UpdateCheckState>,
    round_trip<DesktopAuthStartResponse>,
    round_trip<DesktopAuthExchangeResponse>,
    round_trip<DesktopAuthRefreshResponse>,
    round_trip<DesktopAuthLogoutResponse>,
    round_trip<DesktopNotifPollResponse>,
    round_trip<InboxEventsResponse>,
    round_trip<InboxListResponse>,
    round_trip<InboxAckResponse>,
    round_trip<InboxSubmitResponse>,
    round_trip<VaultryListResponse>,
    round_trip<VaultryShareResponse>,
    round_trip<VaultryUploadResponse>,
    round_trip<VaultryDisableAllResponse>,
    round_trip<DesktopAgentsResponse>,
    round_trip<std::vector<AgentNote>>,
    read_only<std::vector<ComposioToolkit>>,
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);
  kReaders[data[0] % std::size(kReaders)](text);
  return 0;
}
