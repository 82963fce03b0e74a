// The event-block parser on its own: the same events whatever the chunking,
// the block and line rules, decoding, and work that stays linear in the bytes.
#include <gtest/gtest.h>

#include <random>

#include "live/event_stream_parser.h"

using namespace corvane;

namespace {

// "event data" per emitted block, data as compact JSON text.
using Events = std::vector<std::string>;

Events feed(const std::string& text, const std::vector<std::size_t>& cuts) {
  EventStreamParser parser;
  Events out;
  std::size_t at = 0;
  auto push = [&](std::size_t n) {
    parser.append(std::string_view(text).substr(at, n));
    at += n;
    while (auto b = parser.next()) out.push_back(b->event + " " + dump_json(b->data));
  };
  for (std::size_t n : cuts) {
    if (at >= text.size()) break;
    push(std::min(n, text.size() - at));
  }
  if (at < text.size()) push(text.size() - at);
  return out;
}

Events whole(const std::string& text) { return feed(text, {}); }
Events bytewise(const std::string& text) { return feed(text, std::vector<std::size_t>(text.size(), 1)); }

// A stream that exercises every rule at once.
const std::string kStream =
    ": a comment line, then a keep-alive block\n\n"
    ": ping\n\n"
    "event: ready\ndata: {}\n\n"
    "data: {\"text\":\"caf\xC3\xA9 \xE6\x97\xA5\xE6\x9C\xAC \xF0\x9F\x98\x80\"}\n\n"  // no event line
    "event: delta\r\ndata: [1,\r\ndata: 2]\r\n\n"                                    // CR LF LF, two data lines
    "event: x\ndata: {\"a\":1}\rdata: 2\n\n"                                         // a lone CR is no line end
    "event: crlf\r\ndata: 1\r\n\r\ndata: 2\n\n"                                      // CR LF CR LF does not end it
    "id: 7\nretry: 10\nevent : spaced\ndata : no\nDATA: no\n\n"                      // nothing but ignored lines
    "event: only-a-name\n\n"
    "event: blank\ndata:   \t\ndata:\n\n"
    "event:\ndata: true\n\n"
    "event: error\ndata: {\"error\":\"from the service\"}\n\n"
    "data: not json\n\n"
    "event: first\nevent:  second  \ndata: \"s\"\n\n\n"  // three LF: an empty first line next
    "data: \"bad \xF0\x9F\x98 \xC0\x80 \xED\xA0\x80\"\n\n"
    "event: unterminated\ndata: {\"never\":true}\n";

const Events kExpected = {
    "ready {}",
    "message {\"text\":\"caf\xC3\xA9 \xE6\x97\xA5\xE6\x9C\xAC \xF0\x9F\x98\x80\"}",
    "delta [1,2]",
    "x null",
    "crlf 12",
    " true",
    "error {\"error\":\"from the service\"}",
    "message null",
    "second \"s\"",
    // One U+FFFD per maximal invalid subpart: F0 9F 98 | C0 | 80 | ED | A0 | 80.
    "message \"bad \xEF\xBF\xBD \xEF\xBF\xBD\xEF\xBF\xBD \xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\"",
};

}  // namespace

TEST(StreamParser, EveryChunkingGivesTheSameEvents) {
  EXPECT_EQ(whole(kStream), kExpected);
  EXPECT_EQ(bytewise(kStream), kExpected);
  for (std::size_t size : {2u, 3u, 5u, 7u, 64u}) {
    EXPECT_EQ(feed(kStream, std::vector<std::size_t>(kStream.size(), size)), kExpected) << "chunks of " << size;
  }
  std::mt19937 rng(20240611);
  for (int round = 0; round < 300; ++round) {
    std::vector<std::size_t> cuts;
    std::uniform_int_distribution<std::size_t> len(1, round % 2 ? 4 : 40);
    for (std::size_t total = 0; total < kStream.size();) {
      cuts.push_back(len(rng));
      total += cuts.back();
    }
    ASSERT_EQ(feed(kStream, cuts), kExpected) << "round " << round;
  }
}

TEST(StreamParser, BlockRules) {
  struct Case {
    const char* name;
    std::string text;
    Events expected;
  };
  const std::vector<Case> cases = {
      {"object split across chunks waits for LF LF", "data: {\"a\":\n", {}},
      {"event line without data", "event: ping\n\n", {}},
      {"data that is not JSON", "data: hello\n\n", {"message null"}},
      {"JSON followed by more than space", "data: {} {}\n\n", {"message null"}},
      {"array split over two data lines", "event: list\ndata: [1,\ndata: 2]\n\n", {"list [1,2]"}},
      {"white-space data", "event: e\ndata:  \ndata: \t \n\n", {}},
      {"empty event name", "event:\ndata: 1\n\n", {" 1"}},
      {"CR LF CR LF never ends a block", "data: 1\r\n\r\n", {}},
      {"CR LF LF ends it, the CR trimmed", "data: 1\r\n\n", {"message 1"}},
      {"three LF leave an empty first line", "data: 1\n\n\ndata: 2\n\n", {"message 1", "message 2"}},
      {"prefixes are case-sensitive", "Event: x\nData: 1\n\n", {}},
      {"Unicode space trimmed", "event:\xE3\x80\x80name\xC2\xA0\ndata:\xE2\x80\x83 7 \xE2\x80\xA8\n\n", {"name 7"}},
      {"repeated key keeps the last", "data: {\"k\":1,\"k\":2}\n\n", {"message {\"k\":2}"}},
      {"keys of relayed objects come out sorted", "data: {\"b\":1,\"a\":2}\n\n", {"message {\"a\":2,\"b\":1}"}},
      {"too deep to write back safely", "data: " + std::string(5000, '[') + std::string(5000, ']') + "\n\n",
       {"message null"}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(whole(c.text), c.expected) << c.name;
    EXPECT_EQ(bytewise(c.text), c.expected) << c.name << " (byte by byte)";
  }

  // A split object yields its event once the closing LF LF arrives, and the
  // next block waits for its own.
  EventStreamParser p;
  p.append("data: {\"a\":");
  EXPECT_FALSE(p.next());
  p.append("1}\n\ndata: 2");
  auto b = p.next();
  ASSERT_TRUE(b);
  EXPECT_EQ(dump_json(b->data), "{\"a\":1}");
  EXPECT_FALSE(p.next());
  EXPECT_EQ(p.pending(), 7u);
}

// A megabyte-long block arriving a byte at a time, then a hundred thousand
// small blocks in one chunk: a parser that searched its whole buffer again
// for every byte, or shifted the buffer for every block, would not finish.
TEST(StreamParser, WorkStaysLinearInTheBytes) {
  std::string big = "data: \"" + std::string(1 << 20, 'x') + "\"\n\n";
  EventStreamParser p;
  std::size_t events = 0;
  for (char c : big) {
    p.append(std::string_view(&c, 1));
    while (p.next()) ++events;
  }
  EXPECT_EQ(events, 1u);

  std::string many;
  for (int i = 0; i < 100000; ++i) many += "data: " + std::to_string(i) + "\n\n";
  p.append(many);
  std::size_t count = 0;
  while (auto b = p.next()) {
    ASSERT_EQ(b->data, json(count));
    ++count;
  }
  EXPECT_EQ(count, 100000u);
  EXPECT_EQ(p.pending(), 0u);
}
