#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

#include "sorvo/pipeline.h"
#include "sorvo/uuid.h"

struct SorvoPreview;
class SorvoProposal;
enum class SorvoProvider;

// What a finished preview hands back to the model: the preview itself
// (shared, immutable) and the figures the model records from it.
struct SorvoPreviewOutcome {
  std::shared_ptr<const SorvoPreview> preview;
  std::vector<std::string> inputSchema;
  std::int64_t inputRows = 0;
  std::int64_t outputRows = 0;
};

// What a finished planning request hands back: the proposal (shared,
// immutable) and its rule list for applying it.
struct SorvoProposalOutcome {
  std::shared_ptr<const SorvoProposal> proposal;
  std::vector<SorvoRule> rules;
};

// The settings one planning request is made with.
struct SorvoPlanRequest {
  SorvoProvider provider;
  std::string endpoint;
  std::string model;
  std::string instruction;  // passed on untrimmed
  std::string executable;   // override of the tool path; empty = search
};

// The engine operations the model starts on background threads. Each is
// synchronous, may run on any thread and throws what the engine throws
// (SorvoCancelled, SorvoError, std::system_error, SorvoSystemError).
// Tests replace single members to hold work in flight or to fail it.
struct SorvoEngineWork {
  std::function<SorvoPreviewOutcome(const SorvoPipeline&, const std::optional<std::string>& bearer,
                                    std::stop_token)>
      preview;
  std::function<SorvoRun(const SorvoPipeline&, const std::optional<std::string>& bearer, const SorvoUUID& runID,
                         std::stop_token)>
      run;
  // Plans with the preview's input table and the draft's rules.
  std::function<SorvoProposalOutcome(const SorvoPlanRequest&, const SorvoPreview&, const std::vector<SorvoRule>&,
                                     std::stop_token)>
      propose;
  std::function<std::vector<std::string>(const std::string& path)> sqliteTables;

  // The real engine.
  static SorvoEngineWork engine();
};
