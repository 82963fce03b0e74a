/*
 * Finds a newer program through a manifest and replaces the installed file with the downloaded
 * package. create validates the settings and works out the manifest address and install path;
 * check fetches the manifest and returns an offer only for a higher version; download_and_install
 * takes that offer, tests its version again, downloads and verifies the package, and only then
 * writes. Failures come back as texts, and restarting is left to the caller.
 */
#include "updater/updater.h"

#include <sstream>

#include "base/record.h"
#include "platform/program_path.h"
#include "platform/replace_file.h"
#include "service/http_client.h"
#include "updater/updater_version.h"

namespace corvane {
namespace {

// The server's JSON answer. `signature` holds the text of a whole minisign signature file, as
// verify_minisign expects it; notes and pub_date may be absent.
struct UpdateManifest {
  std::string version;
  std::string url;
  std::string signature;
  std::optional<std::string> notes;
  std::optional<std::string> pub_date;
  static constexpr std::string_view record_name = "UpdateManifest";
  static constexpr auto fields() {
    return std::tuple{field("version", &UpdateManifest::version), field("url", &UpdateManifest::url),
                      field("signature", &UpdateManifest::signature), field("notes", &UpdateManifest::notes),
                      field("pub_date", &UpdateManifest::pub_date)};
  }
};

// With these two names the manifest address ends in "linux-x86_64.json".
constexpr std::string_view kTarget = "linux";
constexpr std::string_view kArch = "x86_64";

void replace_all(std::string& s, std::string_view what, std::string_view with) {
  // The search resumes behind the inserted text, so a replacement that contained the pattern would
  // not be replaced again without end.
  for (std::size_t at = s.find(what); at != std::string::npos; at = s.find(what, at + with.size()))
    s.replace(at, what.size(), with);
}

// Compares whole words separated by white space, so "version:0.3.16" does not pass for version
// 0.3.1, as a substring search would allow.
bool names_version(const std::string& trusted_comment, const std::string& version) {
  std::istringstream words(trusted_comment);
  std::string word;
  while (words >> word)
    if (word == "version:" + version) return true;
  return false;
}

}  // namespace

Outcome<Updater> Updater::create(UpdaterSettings settings) {
  auto key = decode_minisign_public_key_file(settings.public_key);
  if (!key) return fail("Invalid updater public key: " + key.error());
  // check and download_and_install dereference their own parse of this version without testing it,
  // so a version that does not parse must be refused here.
  auto current = parse_semantic_version(settings.current_version);
  if (!current) return fail("Invalid running version: " + current.error());
  Updater u;
  u.key_ = *key;
  u.current_version_ = settings.current_version;
  u.max_package_bytes_ = settings.max_package_bytes;
  u.manifest_url_ = settings.endpoint;
  replace_all(u.manifest_url_, "{{target}}", kTarget);
  replace_all(u.manifest_url_, "{{arch}}", kArch);
  if (settings.install_path.empty()) {
    auto exe = running_program_path();
    if (!exe) return exe.failure();
    u.install_path_ = *exe;
  } else {
    u.install_path_ = settings.install_path;
  }
  return u;
}

Outcome<std::optional<AvailableUpdate>> Updater::check() const {
  HttpClient client(ClientConfig{{{"Accept", "application/json"}}, Millis(30'000), Millis(15'000)});
  HttpRequest request;
  request.url = manifest_url_;
  request.max_body = kMaxManifestBytes;
  auto response = client.send(request);
  if (!response) return fail("Could not fetch the update manifest: " + response.error());
  // Status 204 means no update and brings no body, so it is handled before the manifest is parsed.
  if (response->status == 204) return std::optional<AvailableUpdate>{};
  if (response->status < 200 || response->status > 299)
    return fail("Update server answered HTTP " + std::to_string(response->status));
  if (response->body_error) return fail("Invalid update manifest: " + *response->body_error);
  auto manifest = read_text<UpdateManifest>(response->body);
  if (!manifest) return fail("Invalid update manifest: " + manifest.error());
  auto offered = parse_semantic_version(manifest->version);
  if (!offered) return fail("Invalid update manifest: " + offered.error());
  auto current = parse_semantic_version(current_version_);
  // An equal or older version counts as no update: 0.3.16 offered to 0.3.16 compares as 0 and
  // gives an empty result.
  if (compare_versions(*offered, *current) <= 0) return std::optional<AvailableUpdate>{};
  // The version is passed on as the manifest spells it; names_version later looks for exactly that
  // text in the signed comment.
  return std::optional<AvailableUpdate>(AvailableUpdate{manifest->version, current_version_, manifest->url,
                                                        manifest->signature, manifest->notes, manifest->pub_date});
}

Status Updater::download_and_install(const AvailableUpdate& update) const {
  auto offered = parse_semantic_version(update.version);
  if (!offered) return fail("Refusing the update: " + offered.error());
  // Repeated here because the offer comes from the caller; an older or equal version is refused
  // before anything is downloaded.
  if (compare_versions(*offered, *parse_semantic_version(current_version_)) <= 0)
    return fail("Refusing version " + update.version + ": it is not newer than " + current_version_);

  HttpClient client(ClientConfig{{}, Millis(600'000), Millis(15'000)});
  HttpRequest request;
  // The address comes from the manifest, so the bytes received count for nothing until the
  // signature check below has passed.
  request.url = update.url;
  request.max_body = max_package_bytes_;
  auto package = client.send(request);
  if (!package) return fail("Could not download the update: " + package.error());
  if (package->status < 200 || package->status > 299)
    return fail("Update download failed: HTTP " + std::to_string(package->status));
  if (package->body_error) return fail("Could not download the update: " + *package->body_error);

  // Checks the very bytes in memory that are installed below, so nothing can change between check
  // and write.
  auto verified = verify_minisign(key_, update.signature, package->body);
  if (!verified) return fail("Update signature refused: " + verified.error());
  // The manifest itself is not signed, so its version proves nothing alone. Without this test an
  // older package with a valid signature could be installed under a higher number.
  if (!names_version(*verified, update.version))
    return fail("Update signature refused: its trusted comment does not name version " + update.version);

  // Written beside the old program and renamed over it, so the installed
  // file is always either the old or the new program, whole.
  if (Status installed = replace_file(install_path_, package->body, FileModes::keep_existing); !installed.ok())
    return fail("Could not install the update: " + installed.error());
  // The running process is still the old program; the new file takes effect when the caller
  // restarts.
  return Status::done();
}

}  // namespace corvane
