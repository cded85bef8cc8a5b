/*
 * Turns a user's request into a checked rule proposal by asking either LM Studio or a command-line
 * tool. The prompt is built first, so a bad request fails before any provider is contacted. The LM
 * Studio path goes through the chat client; the other finds an executable, runs it with the prompt
 * on standard input and takes its output as the answer. Both paths then meet at one cancellation
 * check, one parser and one trial run of the rules on the table.
 */
#include "sorvo/planning_request.h"

#include <filesystem>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include "sorvo/error.h"
#include "sorvo/lm_studio_client.h"
#include "sorvo/planning_prompt.h"
#include "sorvo/process.h"
#include "sorvo/rules.h"

namespace {

constexpr const char* kNoModel = "Choose a model in Settings \u2192 AI.";

// stat follows links, so a link to a program passes. The regular-file test is needed because
// folders usually carry execute permission too.
bool isExecutableFile(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

// An empty HOME counts as unset and falls back to the user database. The result is empty when that
// has no entry or fails, and the caller then skips the home candidate.
std::string homeFolder() {
  if (const char* home = std::getenv("HOME"); home != nullptr && home[0] != '\0') return home;
  struct passwd entry {};
  struct passwd* found = nullptr;
  char buffer[4096];
  if (::getpwuid_r(::getuid(), &entry, buffer, sizeof buffer, &found) == 0 && found != nullptr && found->pw_dir)
    return found->pw_dir;
  return {};
}

[[noreturn]] void noTool(SorvoProvider provider) {
  throw SorvoError("Install and sign in to " + std::string(SorvoProviderNames::title(provider)) +
                   ", or choose its executable in Settings.");
}

std::vector<std::string> toolArguments(SorvoProvider provider, std::string_view model) {
  std::vector<std::string> args;
  if (provider == SorvoProvider::codex) {
    args = {"-c",   "features.shell_tool=false", "-c", "features.exec_tool=false", "-c", "features.multi_agent=false",
            "exec", "--ignore-user-config",      "--sandbox", "read-only", "--ephemeral", "--skip-git-repo-check",
            "--json"};
    if (!model.empty()) args.insert(args.end(), {"--model", std::string(model)});
    // Must stay last, after the optional model flag, as the positional argument of exec.
    args.emplace_back("-");  // the prompt comes on standard input
  } else {
    args = {"--safe-mode",        "--restricted", "-p",          "--output-format",         "json",
            "--tools",            "",             "--strict-mcp-config", "--mcp-config", "{\"mcpServers\":{}}",
            "--no-session-persistence", "--disable-slash-commands"};
    if (!model.empty()) args.insert(args.end(), {"--model", std::string(model)});
  }
  return args;
}

}  // namespace

namespace SorvoAI {

std::optional<std::string> executable(std::string_view name) {
  std::vector<std::string> candidates;
  if (const char* path = std::getenv("PATH")) {
    std::string_view entries(path);
    while (!entries.empty()) {
      const auto colon = entries.find(':');
      const auto entry = entries.substr(0, colon);
      if (!entry.empty()) candidates.push_back(std::string(entry) + "/" + std::string(name));
      // Needed to end the loop: npos + 1 wraps to 0, so remove_prefix would drop nothing and the
      // last entry would repeat forever. "/a::/b" yields candidates in /a and /b, the empty entry
      // being skipped.
      if (colon == std::string_view::npos) break;
      entries.remove_prefix(colon + 1);
    }
  }
  if (const auto home = homeFolder(); !home.empty()) candidates.push_back(home + "/.local/bin/" + std::string(name));
  candidates.push_back("/usr/local/bin/" + std::string(name));

  for (const auto& candidate : candidates) {
    if (!isExecutableFile(candidate)) continue;
    // A relative PATH entry is resolved now: the tool later starts in
    // another working folder. ".." stays as it is, so the path names the
    // file just tested even when a link comes before it.
    std::error_code ignored;
    const auto absolute = std::filesystem::absolute(candidate, ignored);
    return ignored ? candidate : absolute.string();
  }
  return std::nullopt;
}

SorvoProposal propose(SorvoProvider provider, std::string_view endpoint, std::string_view model,
                      std::string_view instruction, const SorvoTable& table, const std::vector<SorvoRule>& rules,
                      std::string_view executableOverride, std::stop_token stop) {
  const std::string planningPrompt = prompt(instruction, table, rules);

  std::string answer;
  if (provider == SorvoProvider::lmStudio) {
    // Only this provider insists on a model name; for the tools an empty one just leaves out the
    // --model flag.
    if (model.empty()) throw SorvoError(kNoModel);
    answer = chat(endpoint, model, planningPrompt, stop);
  } else {
    std::string path;
    if (!executableOverride.empty()) {
      path = std::string(executableOverride);
    } else {
      const auto found = executable(provider == SorvoProvider::codex ? "codex" : "claude");
      if (!found) noTool(provider);
      path = *found;
    }
    // Tests a path chosen in Settings, which has not been through the search, and tests a found
    // one again just before it is started.
    if (!isExecutableFile(path)) noTool(provider);
    ProcessControl control;
    // Declared after control, so it is destroyed first; its destructor waits for a callback
    // running on another thread, which therefore never touches a dead control. If stop was already
    // requested, the callback runs right here.
    const std::stop_callback onStop(stop, [&control] { control.cancel(); });
    answer = SorvoProcess::execute(control, path, toolArguments(provider, model), planningPrompt, toolTimeout,
                                   toolOutputLimit);
  }
  sorvo_check_cancel(stop);  // checkpoint: after the answer arrived

  SorvoProposal proposal = SorvoProposal::parse(answer, provider);
  // A proposal that cannot run on the preview is never returned.
  (void)SorvoRules::apply(table, proposal.rules(), stop);
  return proposal;
}

}  // namespace SorvoAI
