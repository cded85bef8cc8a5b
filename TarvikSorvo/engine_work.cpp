/*
 * Binds the four operations to the executor, the AI planner and the connectors. The lambdas
 * capture nothing and work only on their arguments, so copies of the struct share no state through
 * them. Results too large to copy around are wrapped as shared const objects, with the figures the
 * model needs set beside them.
 */
#include "engine_work.h"

#include "sorvo/connectors.h"
#include "sorvo/executor.h"
#include "sorvo/planning_request.h"
#include "sorvo/proposal.h"

SorvoEngineWork SorvoEngineWork::engine() {
  SorvoEngineWork work;
  work.preview = [](const SorvoPipeline& pipeline, const std::optional<std::string>& bearer,
                    std::stop_token stop) -> SorvoPreviewOutcome {
    auto preview = std::make_shared<const SorvoPreview>(SorvoExecutor::preview(pipeline, bearer, stop));
    SorvoPreviewOutcome outcome;
    outcome.inputSchema = preview->input.schema();
    outcome.inputRows = static_cast<std::int64_t>(preview->input.rows.size());
    outcome.outputRows = static_cast<std::int64_t>(preview->output.rows.size());
    // Moved last, since the lines above still read through this pointer.
    outcome.preview = std::move(preview);
    return outcome;
  };
  work.run = [](const SorvoPipeline& pipeline, const std::optional<std::string>& bearer, const SorvoUUID& runID,
                std::stop_token stop) -> SorvoRun {
    return SorvoExecutor::run(pipeline, bearer, runID, stop);
  };
  work.propose = [](const SorvoPlanRequest& request, const SorvoPreview& preview, const std::vector<SorvoRule>& rules,
                    std::stop_token stop) -> SorvoProposalOutcome {
    // Planning is given the preview's input table, not its output.
    auto proposal = std::make_shared<const SorvoProposal>(SorvoAI::propose(
        request.provider, request.endpoint, request.model, request.instruction, preview.input, rules,
        request.executable, stop));
    SorvoProposalOutcome outcome;
    outcome.rules = proposal->rules();
    outcome.proposal = std::move(proposal);
    return outcome;
  };
  work.sqliteTables = [](const std::string& path) -> std::vector<std::string> {
    // This operation takes no stop token, unlike the other three.
    return SorvoConnectors::sqliteTables(path);
  };
  return work;
}
