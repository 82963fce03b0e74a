// The updater: fetches the release manifest for this platform, compares its
// version with the running one, downloads the package, verifies its minisign
// signature against the configured key and replaces the installed program.
//
// Manifest: JSON at the endpoint, "{{target}}" and "{{arch}}" filled in with
// "linux" and "x86_64":
//   {"version": "0.3.17", "url": "https://.../corvane-desktop",
//    "signature": "<the text of the package's .minisig file>",
//    "notes": "...", "pub_date": "..."}            (notes, pub_date optional)
// An answer 204 (No Content) means there is no update.
//
// Package: the program's executable itself. Its signature's trusted comment
// must name the version it carries as a "version:X.Y.Z" word, so a manifest
// cannot pass an older signed package off as a newer one.
#pragma once
#include <cstddef>
#include <optional>
#include <string>

#include "base/outcome.h"
#include "updater/minisign.h"

namespace corvane {

// What is held in memory of a manifest (a few fields and a signature) and a
// package (the program itself, many times over).
inline constexpr std::size_t kMaxManifestBytes = 16 * 1024;
inline constexpr std::size_t kMaxPackageBytes = 256 * 1024 * 1024;

struct UpdaterSettings {
  std::string endpoint;         // may hold "{{target}}" and "{{arch}}"
  std::string public_key;       // Base64 of the minisign public-key file
  std::string current_version;  // the running program's version
  std::string install_path;     // the file to replace; empty: the running program
  std::size_t max_package_bytes = kMaxPackageBytes;
};

struct AvailableUpdate {
  std::string version;
  std::string current_version;
  std::string url;
  std::string signature;
  std::optional<std::string> notes;
  std::optional<std::string> pub_date;
};

class Updater {
 public:
  // Fails when the key cannot be read or the installed program not found.
  static Outcome<Updater> create(UpdaterSettings settings);

  // Nothing when the manifest offers no newer version.
  Outcome<std::optional<AvailableUpdate>> check() const;

  // Downloads, verifies and installs. When anything fails, the installed
  // program is left as it was.
  Status download_and_install(const AvailableUpdate& update) const;

  const std::string& manifest_url() const { return manifest_url_; }
  const std::string& install_path() const { return install_path_; }

 private:
  Updater() = default;
  std::string manifest_url_;
  std::string current_version_;
  std::string install_path_;
  std::size_t max_package_bytes_ = kMaxPackageBytes;
  MinisignPublicKey key_;
};

}  // namespace corvane
