// The event-stream parser on any bytes: fed whole, in chunks and a byte at a
// time it gives the same blocks, and it never holds more than the bytes of
// the one unfinished block; the JSON rewriting that writes a block's data
// gives what the value reader and writer give. The first two bytes seed the
// chunk sizes.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "base/json_rewrite.h"
#include "live/event_stream_parser.h"

using namespace corvane;

namespace {

struct Seen {
  std::vector<std::string> blocks;  // event and data text of each block
  std::size_t pending = 0;
};

template <class Feed>
Seen parse(Feed feed) {
  EventStreamParser parser;
  Seen seen;
  feed([&](std::string_view chunk) {
    parser.append(chunk);
    while (auto b = parser.next()) seen.blocks.push_back(b->event + "\n" + dump_json(b->data));
  });
  seen.pending = parser.pending();
  return seen;
}

[[noreturn]] void differ(const char* how) {
  std::fprintf(stderr, "%s differs from the whole text\n", how);
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  unsigned seed = data[0] | (data[1] << 8);
  std::string_view wire(reinterpret_cast<const char*>(data) + 2, size - 2);

  Seen whole = parse([&](auto put) { put(wire); });
  Seen bytes = parse([&](auto put) {
    for (std::size_t i = 0; i < wire.size(); ++i) put(wire.substr(i, 1));
  });
  Seen chunks = parse([&](auto put) {
    unsigned state = seed | 1;
    for (std::size_t i = 0; i < wire.size();) {
      state = state * 1103515245u + 12345u;
      std::size_t n = 1 + (state >> 16) % 64;
      put(wire.substr(i, n));
      i += n;
    }
  });
  if (bytes.blocks != whole.blocks || bytes.pending != whole.pending) differ("byte by byte");
  if (chunks.blocks != whole.blocks || chunks.pending != whole.pending) differ("in chunks");

  // What is pending is the tail after the last block's LF LF (blocks taken
  // from the front, each ending at the first LF LF), no more.
  std::size_t consumed = 0;
  for (std::size_t end; (end = wire.find("\n\n", consumed)) != std::string_view::npos;) consumed = end + 2;
  std::size_t tail = wire.size() - consumed;
  if (whole.pending != tail) {
    std::fprintf(stderr, "pending %zu bytes, the unfinished tail has %zu\n", whole.pending, tail);
    std::abort();
  }

  // A block's data is relayed in the written form of its JSON, made without
  // a value tree: it must be what the value reader and writer make of it.
  std::string rewritten = rewrite_json(wire);
  std::string through_value = dump_json(parse_json_value(wire).value_or(json()));
  if (rewritten != through_value) {
    std::fprintf(stderr, "rewritten JSON differs:\n%s\n%s\n", rewritten.c_str(), through_value.c_str());
    std::abort();
  }
  return 0;
}
