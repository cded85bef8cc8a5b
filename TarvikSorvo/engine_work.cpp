#include "engine_work.h"

#include "sorvo/error.h"

#if __has_include("sorvo/executor.h")
#include "sorvo/executor.h"
#define SORVO_HAS_EXECUTOR 1
#endif
#if __has_include("sorvo/connectors.h")
#include "sorvo/connectors.h"
#define SORVO_HAS_CONNECTORS 1
#endif
#if __has_include("sorvo/planning.h")
#include "sorvo/planning.h"
#include "sorvo/proposal.h"
#define SORVO_HAS_PLANNING 1
#endif

namespace {

[[noreturn]] void unavailable() { throw SorvoError("This part of the engine is not available in this build."); }

}  // namespace

SorvoEngineWork SorvoEngineWork::engine() {
  SorvoEngineWork work;
  work.preview = [](const SorvoPipeline& pipeline, const std::optional<std::string>& bearer,
                    std::stop_token stop) -> SorvoPreviewOutcome {
#ifdef SORVO_HAS_EXECUTOR
    auto preview = std::make_shared<const SorvoPreview>(SorvoExecutor::preview(pipeline, bearer, stop));
    SorvoPreviewOutcome outcome;
    outcome.inputSchema = preview->input.schema();
    outcome.inputRows = static_cast<std::int64_t>(preview->input.rows.size());
    outcome.outputRows = static_cast<std::int64_t>(preview->output.rows.size());
    outcome.preview = std::move(preview);
    return outcome;
#else
    (void)pipeline, (void)bearer, (void)stop;
    unavailable();
#endif
  };
  work.run = [](const SorvoPipeline& pipeline, const std::optional<std::string>& bearer, const SorvoUUID& runID,
                std::stop_token stop) -> SorvoRun {
#ifdef SORVO_HAS_EXECUTOR
    return SorvoExecutor::run(pipeline, bearer, runID, stop);
#else
    (void)pipeline, (void)bearer, (void)runID, (void)stop;
    unavailable();
#endif
  };
  work.propose = [](const SorvoPlanRequest& request, const SorvoPreview& preview, const std::vector<SorvoRule>& rules,
                    std::stop_token stop) -> SorvoProposalOutcome {
#if defined(SORVO_HAS_PLANNING) && defined(SORVO_HAS_EXECUTOR)
    auto proposal = std::make_shared<const SorvoProposal>(SorvoAI::propose(
        request.provider, request.endpoint, request.model, request.instruction, preview.input, rules,
        request.executable, stop));
    SorvoProposalOutcome outcome;
    outcome.rules = proposal->rules();
    outcome.proposal = std::move(proposal);
    return outcome;
#else
    (void)request, (void)preview, (void)rules, (void)stop;
    unavailable();
#endif
  };
  work.sqliteTables = [](const std::string& path) -> std::vector<std::string> {
#ifdef SORVO_HAS_CONNECTORS
    return SorvoConnectors::sqliteTables(path);
#else
    (void)path;
    unavailable();
#endif
  };
  return work;
}
