// Minisign signatures: public keys, signature files and their verification
// (Ed25519 through libsodium). Both signature forms are accepted: "ED", the
// signature of the BLAKE2b-512 hash of the data, and the legacy "Ed", the
// signature of the data itself. The trusted comment is covered by the
// signature file's global signature.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "base/outcome.h"

namespace corvane {

using MinisignKeyId = std::array<std::uint8_t, 8>;

struct MinisignPublicKey {
  MinisignKeyId key_id{};
  std::array<std::uint8_t, 32> key{};
};

struct MinisignSignature {
  bool prehashed = true;  // "ED"; false for the legacy "Ed"
  MinisignKeyId key_id{};
  std::array<std::uint8_t, 64> signature{};
  std::string trusted_comment;  // the text after "trusted comment: "
  std::array<std::uint8_t, 64> global_signature{};
};

// The key line of a public key (56 Base64 characters), or the whole public-key
// file (an "untrusted comment:" line, then the key line).
Outcome<MinisignPublicKey> parse_minisign_public_key(std::string_view text);
// The public-key file as one line of standard Base64 (how the updater's key is
// configured).
Outcome<MinisignPublicKey> decode_minisign_public_key_file(std::string_view base64);

// A signature file as `minisign -S` writes it (four lines).
Outcome<MinisignSignature> parse_minisign_signature(std::string_view text);

// Verifies `data` against the signature file's text: key id, signature of the
// data and global signature of the trusted comment. Answers the trusted
// comment, or why the data is refused.
Outcome<std::string> verify_minisign(const MinisignPublicKey& key, std::string_view signature_text,
                                     std::string_view data);

// Upper-case hexadecimal, as minisign prints key ids (most significant first).
std::string key_id_hex(const MinisignKeyId& id);

}  // namespace corvane
