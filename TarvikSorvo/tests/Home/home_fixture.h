#pragma once

// A model whose previews, runs and planning requests wait at a gate until
// the test opens it (or the work is cancelled), then do the real engine
// work, so a test can look at the home while work is in flight.

#include <condition_variable>
#include <mutex>
#include <stop_token>

#include "sorvo/error.h"
#include "sorvo/proposal.h"
#include "support/model_fixture.h"

class HomeFixture : public ModelFixture {
 protected:
  void TearDown() override { open(); }

  SorvoModelEnvironment heldEnvironment() {
    SorvoModelEnvironment env = environment();
    const SorvoEngineWork real = SorvoEngineWork::engine();
    env.work.preview = [this, real](const SorvoPipeline& p, const std::optional<std::string>& bearer,
                                    std::stop_token stop) {
      wait(stop);
      return real.preview(p, bearer, stop);
    };
    env.work.run = [this, real](const SorvoPipeline& p, const std::optional<std::string>& bearer,
                                const SorvoUUID& id, std::stop_token stop) {
      wait(stop);
      return real.run(p, bearer, id, stop);
    };
    env.work.propose = [this](const SorvoPlanRequest&, const SorvoPreview&, const std::vector<SorvoRule>&,
                              std::stop_token stop) -> SorvoProposalOutcome {
      wait(stop);
      throw SorvoCancelled();
    };
    return env;
  }

  // Lets held and later work through, until close().
  void open() {
    {
      std::lock_guard lock(mutex_);
      open_ = true;
    }
    gate_.notify_all();
  }
  void close() {
    std::lock_guard lock(mutex_);
    open_ = false;
  }

 private:
  void wait(const std::stop_token& stop) {
    std::unique_lock lock(mutex_);
    // Wakes on the stop request as well as on open().
    if (!gate_.wait(lock, stop, [&] { return open_; })) throw SorvoCancelled();
  }

  std::mutex mutex_;
  std::condition_variable_any gate_;
  bool open_ = false;
};
