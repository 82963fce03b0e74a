/*
 * Two readers feed nlohmann's SAX parser into its own DOM builder, and both stop at a container
 * nested beyond kMaxJsonDepth. One also keeps a stack of open containers with their JSON pointers,
 * so a key repeated within an object is recorded under that object's place for later lookup. The
 * other only counts depth and gives no error text. The way back to text is a single compact dump.
 */
#include "base/json_text.h"

#include <vector>

namespace corvane {

namespace {

// Keeps a key that contains a slash apart from real nesting: "a/b" becomes "a~1b", while b inside
// a stays "a/b". ReadPlace::child must escape the same way, or lookups of repeated keys miss.
std::string escape_pointer_token(const std::string& key) {
  std::string out;
  for (char c : key) {
    if (c == '~') out += "~0";
    else if (c == '/') out += "~1";
    else out += c;
  }
  return out;
}

// Builds the DOM through nlohmann's own builder while tracking where each
// object sits, so a repeated key can be remembered by position.
class TrackingSax {
 public:
  explicit TrackingSax(json& root) : dom_(root, false) {}

  bool null() { before_value(); return dom_.null(); }
  bool boolean(bool v) { before_value(); return dom_.boolean(v); }
  bool number_integer(json::number_integer_t v) { before_value(); return dom_.number_integer(v); }
  bool number_unsigned(json::number_unsigned_t v) { before_value(); return dom_.number_unsigned(v); }
  bool number_float(json::number_float_t v, const std::string& s) { before_value(); return dom_.number_float(v, s); }
  bool string(std::string& v) { before_value(); return dom_.string(v); }
  bool binary(json::binary_t& v) { before_value(); return dom_.binary(v); }

  bool start_object(std::size_t n) {
    if (too_deep()) return false;
    // The pointer is taken before the push, while the parent is still the top frame; afterwards
    // the new container would be read as its own parent.
    std::string p = child_pointer();
    frames_.push_back(Frame{true, std::move(p), {}, {}, 0});
    return dom_.start_object(n);
  }
  bool key(std::string& k) {
    Frame& f = frames_.back();
    // A failed insert means this object already had the key. The entry joins the object's pointer
    // and the key with \x1f, the form that ParsedText::repeats rebuilds.
    if (!f.keys.insert(k).second) repeated_.insert(f.pointer + '\x1f' + k);
    f.current_key = k;
    return dom_.key(k);
  }
  bool end_object() { frames_.pop_back(); return dom_.end_object(); }
  bool start_array(std::size_t n) {
    if (too_deep()) return false;
    std::string p = child_pointer();
    frames_.push_back(Frame{false, std::move(p), {}, {}, 0});
    return dom_.start_array(n);
  }
  bool end_array() { frames_.pop_back(); return dom_.end_array(); }

  bool parse_error(std::size_t pos, const std::string& tok, const nlohmann::detail::exception& ex) {
    error_ = ex.what();
    return false;
  }

  // Empties the record as it hands it over, so call it once, after parsing.
  std::set<std::string> take_repeated() { return std::move(repeated_); }
  const std::string& error() const { return error_; }

 private:
  struct Frame {
    bool is_object;
    std::string pointer;
    std::set<std::string> keys;
    std::string current_key;
    std::size_t next_index;
  };

  // A value nested deeper than this could not be written back safely.
  bool too_deep() {
    // Counts the containers already open: with 128 as the limit, the 128th level still opens and
    // the 129th is refused.
    if (frames_.size() < kMaxJsonDepth) return false;
    error_ = "recursion limit exceeded";
    return true;
  }

  // Pointer of the value that is about to start inside the current container;
  // advances the array index.
  std::string child_pointer() {
    if (frames_.empty()) return "";
    Frame& f = frames_.back();
    if (f.is_object) return f.pointer + "/" + escape_pointer_token(f.current_key);
    // Containers advance the index here and scalars in before_value, so each element counts once.
    // In [5,{"a":1,"a":2}] the 5 moves the index to 1, the object gets "/1", and its repeated key
    // is stored as "/1", \x1f, "a".
    return f.pointer + "/" + std::to_string(f.next_index++);
  }
  void before_value() {
    if (!frames_.empty() && !frames_.back().is_object) frames_.back().next_index++;
  }

  nlohmann::detail::json_sax_dom_parser<json> dom_;
  std::vector<Frame> frames_;
  std::set<std::string> repeated_;
  std::string error_;
};

}  // namespace

bool ParsedText::repeats(const std::string& pointer, std::string_view key) const {
  if (repeated_keys.empty()) return false;
  std::string k = pointer;
  k += '\x1f';
  k += key;
  return repeated_keys.count(k) != 0;
}

Outcome<ParsedText> parse_json_text(std::string_view text) {
  ParsedText out;
  TrackingSax sax(out.value);
  bool ok = false;
  try {
    // The two flags make text after the value an error and refuse comments.
    ok = json::sax_parse(text.begin(), text.end(), &sax, json::input_format_t::json, true, false);
  } catch (const std::exception& e) {
    return fail(e.what());
  }
  if (!ok) return fail(sax.error().empty() ? std::string("invalid JSON") : sax.error());
  out.repeated_keys = sax.take_repeated();
  return out;
}

namespace {

// nlohmann's own DOM builder, refusing containers nested too deep.
class DepthLimitedSax {
 public:
  explicit DepthLimitedSax(json& root) : dom_(root, false) {}
  bool null() { return dom_.null(); }
  bool boolean(bool v) { return dom_.boolean(v); }
  bool number_integer(json::number_integer_t v) { return dom_.number_integer(v); }
  bool number_unsigned(json::number_unsigned_t v) { return dom_.number_unsigned(v); }
  bool number_float(json::number_float_t v, const std::string& s) { return dom_.number_float(v, s); }
  bool string(std::string& v) { return dom_.string(v); }
  bool binary(json::binary_t& v) { return dom_.binary(v); }
  // The depth is tested before the builder is called, so a refused container never reaches the
  // value. Returning false ends the parse, so the raised count needs no undoing.
  bool start_object(std::size_t n) { return ++depth_ <= kMaxJsonDepth && dom_.start_object(n); }
  bool key(std::string& k) { return dom_.key(k); }
  bool end_object() { --depth_; return dom_.end_object(); }
  bool start_array(std::size_t n) { return ++depth_ <= kMaxJsonDepth && dom_.start_array(n); }
  bool end_array() { --depth_; return dom_.end_array(); }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) { return false; }

 private:
  nlohmann::detail::json_sax_dom_parser<json> dom_;
  std::size_t depth_ = 0;
};

}  // namespace

std::optional<json> parse_json_value(std::string_view text) {
  json value;
  DepthLimitedSax sax(value);
  try {
    if (!json::sax_parse(text.begin(), text.end(), &sax, json::input_format_t::json, true, false)) return std::nullopt;
  } catch (const std::exception&) {
    return std::nullopt;
  }
  return value;
}

std::string dump_json(const json& value) {
  return value.dump(-1, ' ', false, json::error_handler_t::replace);
}

}  // namespace corvane
