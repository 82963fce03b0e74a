// The server-sent event blocks the relays understand, cut incrementally from
// a byte stream that arrives in chunks of any size.
//
// A block ends at the first LF LF; CR is no line end. Inside a block a line
// starting "event:" names the event (default "message") and every line
// starting "data:" appends its trimmed rest to the data, without a separator;
// all other lines are ignored. A block whose data is empty yields nothing;
// otherwise its data is parsed as one JSON value (null when it is not JSON).
// Bytes are decoded as UTF-8 (invalid sequences as U+FFFD) only once their
// block is complete, so a character split across chunks arrives whole.
//
// The work is linear in the bytes received: every byte is searched once,
// whatever the chunking.
#pragma once
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "base/json_rewrite.h"

namespace corvane {

// The most bytes a block may hold while it is not yet complete; a relay ends
// a stream whose pending block grows past it.
inline constexpr std::size_t kMaxEventBlock = 16 * 1024 * 1024;

struct EventBlock {
  std::string event;
  WrittenJson data;  // in the relay's written form
};

// A block's event name and data as they were sent (decoded as UTF-8, the
// data lines joined), before the data is read as JSON.
struct EventBlockText {
  std::string_view event;
  std::string_view data;
};

// Where a block's text is put together when it cannot be read in place
// (invalid UTF-8, several data lines); kept between blocks so a stream
// allocates nothing for them once it is warm.
struct EventBlockScratch {
  std::string decoded;
  std::string joined;
};

class EventStreamParser {
 public:
  // Adds received bytes to the pending buffer.
  void append(std::string_view bytes);
  // The next complete block that carries data, removed from the buffer;
  // nothing when no further block is complete yet.
  std::optional<EventBlock> next();
  // The same, as views that stay valid until the next call of any member.
  std::optional<EventBlockText> next_text();
  // Bytes received that belong to no complete block yet.
  std::size_t pending() const { return buffer_.size() - start_; }

 private:
  std::string buffer_;
  std::size_t start_ = 0;  // where the pending bytes begin
  std::size_t scan_ = 0;   // where the search for LF LF goes on
  EventBlockScratch scratch_;
};

// One complete block (without its final LF LF); nothing when it has no data.
std::optional<EventBlock> parse_event_block(std::string_view block);

// The same as views into `block` or `scratch`.
std::optional<EventBlockText> cut_event_block(std::string_view block, EventBlockScratch& scratch);

// The text without Unicode white space at either end (valid UTF-8 expected).
std::string_view trim_unicode_space(std::string_view text);

}  // namespace corvane
