// The minisign readers and the verifier on any text: nothing crashes, and no
// signature verifies any data but the package it was made for, nor with
// another trusted comment. The key and both signatures were made once with
// the minisign program for this target (the secret key was not kept).
//
// Input: a signature file's text, a NUL, then the data to verify. The same
// bytes are also read as a public key and as a Base64 public-key file.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "updater/minisign.h"

using namespace corvane;
using namespace std::string_literals;

namespace {

const std::string kPublicKey =
    "untrusted comment: minisign public key DE5A89D6BADC8D4E\n"
    "RWROjdy61ola3het1pEUrycn3wjaCv04e1qefQal3uzBgaJAQHknt6Z4\n";
const std::string kPackage = "corvane fuzz package\n\x7f" "ELF\0\x01"s;
const std::string kTrustedComment = "version:9.9.9";
// Prehashed ("ED") and legacy ("Ed") signatures of kPackage.
const std::string kSignatures[] = {
    "untrusted comment: signature from minisign secret key\n"
    "RUROjdy61ola3oIzDYFqeaiNxfS/KgjUXqnJajRfiexaJoNYxrUiTm8146YuNam3TwskIxFMK+HCHsTBJGwd3gw0d/NcAVnFMgw=\n"
    "trusted comment: version:9.9.9\n"
    "AvGSuHY54ja+Oe1LoxNA++mao5X337ri8UFKjIG297k8NdZ5EWzyJ68M8Eot1zcND/FGQ96aTgsbpOTyKY3wAA==\n",
    "untrusted comment: signature from minisign secret key\n"
    "RWROjdy61ola3oQCsTmGJdaHWzQyeWG/i7DUZk0E8JKHHWKO73BqoZ0t+tgC8G7iJWuLhPSu1767iRXgCbjS6d3sW6ZA3LuF+go=\n"
    "trusted comment: version:9.9.9\n"
    "Y6Rl3ueCEGqCCqnA7bHAvmJrTso8Xc3LIt8gkBbd0+OgR+/K7eS+QEzJTzhs9WF6s/ZrMqHdtwYwfxX5ESFMBw==\n",
};

const MinisignPublicKey& key() {
  static const MinisignPublicKey k = [] {
    auto parsed = parse_minisign_public_key(kPublicKey);
    if (!parsed) std::abort();
    // The property below means something only if the real pairs verify.
    for (const auto& sig : kSignatures) {
      auto v = verify_minisign(*parsed, sig, kPackage);
      if (!v || *v != kTrustedComment) {
        std::fprintf(stderr, "the target's own signature does not verify\n");
        std::abort();
      }
    }
    return *parsed;
  }();
  return k;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);
  (void)parse_minisign_public_key(input);
  (void)decode_minisign_public_key_file(input);
  (void)parse_minisign_signature(input);

  std::size_t nul = input.find('\0');
  std::string_view signature = input.substr(0, nul);
  std::string_view signed_data = nul == std::string_view::npos ? std::string_view() : input.substr(nul + 1);
  auto verified = verify_minisign(key(), signature, signed_data);
  if (verified && (signed_data != kPackage || *verified != kTrustedComment)) {
    std::fprintf(stderr, "a changed package or trusted comment verified\n");
    std::abort();
  }
  return 0;
}
