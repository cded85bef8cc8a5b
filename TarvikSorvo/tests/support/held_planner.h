#pragma once

// A stand-in for the model's planner: answers one trim rule of "region",
// at once or only once released. A stop ends a held wait at once, since a
// cancel only requests a stop and nothing else would wake it. It records the
// last request. Keep it alive as long as the model that uses it.

#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <vector>

#include "engine_work.h"
#include "sorvo/error.h"
#include "sorvo/proposal.h"
#include "sorvo/provider.h"

class HeldPlanner {
 public:
  explicit HeldPlanner(bool held) : held_(held) {}

  // The function for SorvoEngineWork::propose.
  auto propose() {
    return [this](const SorvoPlanRequest& request, const SorvoPreview&, const std::vector<SorvoRule>&,
                  std::stop_token stop) {
      {
        std::unique_lock lock(mutex_);
        lastRequest_ = request;
        gate_.wait(lock, stop, [&] { return !held_; });
      }
      if (stop.stop_requested()) throw SorvoCancelled();
      auto proposal = std::make_shared<const SorvoProposal>(SorvoProposal::parse(
          R"({"explanation":"Trim the region.","rules":[{"operation":"trim","column":"region"}]})",
          SorvoProvider::lmStudio));
      return SorvoProposalOutcome{proposal, proposal->rules()};
    };
  }
  void hold() {
    std::lock_guard lock(mutex_);
    held_ = true;
  }
  void release() {
    {
      std::lock_guard lock(mutex_);
      held_ = false;
    }
    gate_.notify_all();
  }
  std::optional<SorvoPlanRequest> lastRequest() {
    std::lock_guard lock(mutex_);
    return lastRequest_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable_any gate_;
  bool held_;
  std::optional<SorvoPlanRequest> lastRequest_;
};
