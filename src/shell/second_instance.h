// A second launch of the program: its arguments reach the running instance,
// which brings its window forward and hands the page the sign-in links, the
// upload links and the command-line upload paths among them, and every link
// of the program's schemes.
#pragma once
#include <string>
#include <vector>

#include "shell/command.h"

namespace corvane {

// The arguments that start with "corvane://auth/callback" or
// "brindlefox://auth/callback" (byte for byte), in order.
std::vector<std::string> collect_auth_callback_links(const std::vector<std::string>& argv);
// The arguments that start with "corvane://vaultry/upload" or
// "brindlefox://vaultry/upload", in order.
std::vector<std::string> collect_upload_deep_links(const std::vector<std::string>& argv);
// The arguments that are links of the program's own schemes ("corvane://…",
// "brindlefox://…", byte for byte), in order.
std::vector<std::string> collect_program_links(const std::vector<std::string>& argv);
// The arguments after "--vaultry-upload" up to the next one that starts with
// "-" (a repeated switch is skipped; empty arguments are kept).
std::vector<std::string> collect_cli_upload_paths(const std::vector<std::string>& argv);

// The argument list as the log shows it: ["a", "b"] with escapes.
std::string format_argv(const std::vector<std::string>& argv);

// The list with the query of every sign-in callback link replaced by
// "[redacted]" (for the log: the query holds the one-time sign-in code).
std::vector<std::string> redact_sign_in_codes(const std::vector<std::string>& argv);

// The single-instance guard's callback, on the main thread. `argv` starts
// with the second process's program path; `cwd` is not used.
void handle_second_instance(App& app, const std::vector<std::string>& argv, const std::string& cwd);

}  // namespace corvane
