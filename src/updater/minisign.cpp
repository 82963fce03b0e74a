/*
 * Parses minisign keys and signature files and checks data against them through libsodium. The
 * parsers split the text into lines and demand exact decoded sizes, so that fixed offsets into the
 * bytes hold. verify_minisign parses the signature text, compares key ids and then checks two
 * signatures with the one key: the first over the data or its hash, the second over the first
 * signature and the trusted comment. Failures come back as texts.
 */
#include "updater/minisign.h"

#include <sodium.h>

#include <cstdio>
#include <vector>

namespace corvane {
namespace {

bool sodium_ready() {
  // sodium_init gives 1 when the library is already initialised and a negative value on failure.
  // The static makes the call happen once, even with several threads.
  static const bool ok = sodium_init() >= 0;
  return ok;
}

std::vector<std::string_view> split_lines(std::string_view text) {
  // The views point into `text`, which must outlive them. "a\r\nb\n" gives "a" and "b".
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    std::size_t nl = text.find('\n');
    std::string_view line = text.substr(0, nl);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.push_back(line);
    if (nl == std::string_view::npos) break;
    text.remove_prefix(nl + 1);
  }
  // A trailing line break does not open another line.
  while (!lines.empty() && lines.back().empty()) lines.pop_back();
  return lines;
}

// Strict standard Base64 of exactly `size` bytes.
bool decode_exact(std::string_view b64, std::uint8_t* out, std::size_t size) {
  if (!sodium_ready()) return false;
  std::size_t len = 0;
  const char* end = nullptr;
  if (sodium_base642bin(out, size, b64.data(), b64.size(), nullptr, &len, &end, sodium_base64_VARIANT_ORIGINAL) != 0)
    return false;
  // A shorter decode would leave the rest of `out` unfilled. With `end` passed, libsodium stops at
  // a foreign character without failing, so only the comparison with the end of the input rejects
  // trailing text.
  return len == size && end == b64.data() + b64.size();
}

constexpr std::string_view kUntrusted = "untrusted comment:";
// The closing space is part of the prefix, so the comment cut out after it begins with its first
// real character.
constexpr std::string_view kTrusted = "trusted comment: ";

}  // namespace

std::string key_id_hex(const MinisignKeyId& id) {
  std::string out;
  char buf[3];
  // The index is tested before it is lowered, so the unsigned loop ends after byte 0 without
  // wrapping. Bytes 01 to 08 print as "0807060504030201".
  for (std::size_t i = id.size(); i-- > 0;) {
    std::snprintf(buf, sizeof buf, "%02X", id[i]);
    out += buf;
  }
  return out;
}

Outcome<MinisignPublicKey> parse_minisign_public_key(std::string_view text) {
  auto lines = split_lines(text);
  if (lines.size() == 2 && lines[0].starts_with(kUntrusted)) lines.erase(lines.begin());
  if (lines.size() != 1) return fail("expected a minisign public key");
  // 42 bytes: 2 for the algorithm, 8 for the key id, 32 for the key.
  std::array<std::uint8_t, 42> raw{};
  if (!decode_exact(lines[0], raw.data(), raw.size())) return fail("the key is not 42 bytes of Base64");
  if (raw[0] != 'E' || raw[1] != 'd') return fail("unsupported key algorithm");
  MinisignPublicKey key;
  std::copy(raw.begin() + 2, raw.begin() + 10, key.key_id.begin());
  std::copy(raw.begin() + 10, raw.end(), key.key.begin());
  return key;
}

Outcome<MinisignPublicKey> decode_minisign_public_key_file(std::string_view base64) {
  if (!sodium_ready()) return fail("libsodium could not be initialised");
  // Base64 turns four characters into at most three bytes, so the input's length is always room
  // enough; the string is cut to the decoded length afterwards.
  std::string file(base64.size(), '\0');
  std::size_t len = 0;
  const char* end = nullptr;
  if (sodium_base642bin(reinterpret_cast<unsigned char*>(file.data()), file.size(), base64.data(), base64.size(),
                        nullptr, &len, &end, sodium_base64_VARIANT_ORIGINAL) != 0 ||
      end != base64.data() + base64.size())
    return fail("the key is not valid Base64");
  file.resize(len);
  return parse_minisign_public_key(file);
}

Outcome<MinisignSignature> parse_minisign_signature(std::string_view text) {
  auto lines = split_lines(text);
  if (lines.size() != 4 || !lines[0].starts_with(kUntrusted) || !lines[2].starts_with(kTrusted))
    return fail("expected a minisign signature file of four lines");
  // 74 bytes: 2 for the algorithm, 8 for the key id, 64 for the signature.
  std::array<std::uint8_t, 74> raw{};
  if (!decode_exact(lines[1], raw.data(), raw.size())) return fail("the signature line is not 74 bytes of Base64");
  MinisignSignature sig;
  // Only the case of the second letter tells the two forms apart, and it decides what
  // verify_minisign checks the signature against.
  if (raw[0] == 'E' && raw[1] == 'D') sig.prehashed = true;
  else if (raw[0] == 'E' && raw[1] == 'd') sig.prehashed = false;
  else return fail("unsupported signature algorithm");
  std::copy(raw.begin() + 2, raw.begin() + 10, sig.key_id.begin());
  std::copy(raw.begin() + 10, raw.end(), sig.signature.begin());
  sig.trusted_comment = std::string(lines[2].substr(kTrusted.size()));
  if (!decode_exact(lines[3], sig.global_signature.data(), sig.global_signature.size()))
    return fail("the global signature is not 64 bytes of Base64");
  return sig;
}

Outcome<std::string> verify_minisign(const MinisignPublicKey& key, std::string_view signature_text,
                                     std::string_view data) {
  if (!sodium_ready()) return fail("libsodium could not be initialised");
  auto parsed = parse_minisign_signature(signature_text);
  if (!parsed) return fail("invalid signature: " + parsed.error());
  const MinisignSignature& sig = *parsed;
  // The id only says which key was meant, and a mismatch gives a clearer message; the proof lies
  // in the signatures below.
  if (sig.key_id != key.key_id)
    return fail("signed with key " + key_id_hex(sig.key_id) + ", expected key " + key_id_hex(key.key_id));

  int bad;
  if (sig.prehashed) {
    // The full 64 bytes, without a key, are what was signed; another hash length would give a
    // different hash and no match.
    std::array<unsigned char, crypto_generichash_BYTES_MAX> hash{};
    crypto_generichash(hash.data(), hash.size(), reinterpret_cast<const unsigned char*>(data.data()), data.size(),
                       nullptr, 0);
    bad = crypto_sign_verify_detached(sig.signature.data(), hash.data(), hash.size(), key.key.data());
  } else {
    bad = crypto_sign_verify_detached(sig.signature.data(), reinterpret_cast<const unsigned char*>(data.data()),
                                      data.size(), key.key.data());
  }
  if (bad) return fail("the signature does not match the data");

  // The second signature covers the raw 64 bytes of the first followed by the comment without its
  // prefix. This ties the comment to this data, so one copied from another signature file fails.
  std::string global(sig.signature.begin(), sig.signature.end());
  global += sig.trusted_comment;
  if (crypto_sign_verify_detached(sig.global_signature.data(), reinterpret_cast<const unsigned char*>(global.data()),
                                  global.size(), key.key.data()))
    return fail("the trusted comment's signature does not match");
  return sig.trusted_comment;
}

}  // namespace corvane
