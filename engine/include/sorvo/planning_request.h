#pragma once

#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include "sorvo/proposal.h"
#include "sorvo/provider.h"
#include "sorvo/rule.h"
#include "sorvo/table.h"

namespace SorvoAI {

inline constexpr double toolTimeout = 180.0;        // seconds
inline constexpr std::size_t toolOutputLimit = 1'048'576;

// The absolute path of the first executable regular file among: each PATH
// entry + "/" + name, ~/.local/bin/name, /usr/local/bin/name. Touches the
// file system only to test the candidates; never fails.
std::optional<std::string> executable(std::string_view name);

// The one entry of AI planning: builds the prompt (its limits fail before
// anything is contacted), asks `provider` for an answer (LM Studio at
// `endpoint` with `model`, or the Codex or Claude tool found by executable()
// or named by a non-empty `executableOverride`), parses it and dry-runs the
// proposed rules on `table`, the previewed input. Blocking; call it off the
// main thread.
//
// Throws SorvoError "Install and sign in to <provider title>, or choose its
// executable in Settings." when no tool is found or the chosen path is not an
// executable file, "Choose a model in Settings → AI." for LM Studio without
// a model; otherwise the errors of the prompt, the LM Studio client, the
// process runner, the parser and the rule engine, unchanged. SorvoCancelled
// when `stop` is requested.
SorvoProposal propose(SorvoProvider provider, std::string_view endpoint, std::string_view model,
                      std::string_view instruction, const SorvoTable& table, const std::vector<SorvoRule>& rules,
                      std::string_view executableOverride, std::stop_token stop = {});

}  // namespace SorvoAI
