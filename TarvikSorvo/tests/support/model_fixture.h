#pragma once

// A model over a fresh temp data folder, with an injected clock, calendar
// and token store and the real engine, plus helpers that write sources and
// seed the saved library before the model starts.

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "sorvo/error.h"
#include "sorvo/file_io.h"
#include "sorvo/pipeline.h"
#include "sorvo/store.h"
#include "sorvo/table.h"
#include "sorvo_model.h"
#include "support/app_wait.h"

// Tokens in memory. `failing` makes every call throw as a desktop without
// a Secret Service does.
class ModelFakeTokens {
 public:
  SorvoTokenStore store() {
    return {[this](const std::string& id) -> std::optional<std::string> {
              ++reads_;
              if (failing) throw SorvoError("Could not read this API token from the keyring.");
              std::lock_guard lock(mutex_);
              auto it = items_.find(id);
              if (it == items_.end()) return std::nullopt;
              return it->second;
            },
            [this](const std::string& token, const std::string& id) {
              if (failing) throw SorvoError("Could not store token in the keyring.");
              std::lock_guard lock(mutex_);
              if (token.empty()) {
                items_.erase(id);
              } else {
                items_[id] = token;
              }
            }};
  }
  int reads() const { return reads_; }
  std::atomic<bool> failing{false};

 private:
  std::mutex mutex_;
  std::map<std::string, std::string> items_;
  std::atomic<int> reads_{0};
};

class ModelFixture : public testing::Test {
 protected:
  static constexpr const char* kOrders = "region,amount\nEast,10\nWest,5\nEast,2";

  void SetUp() override { ASSERT_TRUE(dir_.isValid()); }

  std::filesystem::path root() const { return std::filesystem::path(dir_.path().toStdString()) / "data"; }
  std::filesystem::path scratch(const std::string& name) const {
    return std::filesystem::path(dir_.path().toStdString()) / name;
  }

  SorvoModelEnvironment environment() {
    SorvoModelEnvironment env;
    env.now = [this] { return clock_; };
    env.calendar = SorvoCalendar::zone("UTC");
    env.tokens = tokens_.store();
    return env;
  }

  std::unique_ptr<SorvoModel> makeModel() { return makeModel(environment()); }
  std::unique_ptr<SorvoModel> makeModel(SorvoModelEnvironment env) {
    return std::make_unique<SorvoModel>(root(), std::move(env));
  }

  static bool waitFor(const std::function<bool()>& done, int ms = 10000) { return appWaitFor(done, ms); }

  // Edits the open draft as the window does: a changed copy handed to
  // setDraft. `model` must have a draft.
  static void editDraft(SorvoModel& model, const std::function<void(SorvoPipeline&)>& change) {
    SorvoPipeline draft = *model.draft();
    change(draft);
    model.setDraft(draft);
  }

  std::filesystem::path writeFile(const std::string& name, const std::string& bytes) {
    const auto path = scratch(name);
    SorvoFiles::writeAtomically(path, bytes, 0644);
    return path;
  }

  // A file pipeline over `csv`, validated as a successful preview leaves it.
  SorvoPipeline validatedFilePipeline(const std::string& name, const std::string& csv = kOrders) {
    SorvoSource source;
    source.location = writeFile(name + ".csv", csv).string();
    source.credentialID = SorvoUUID::random().text();
    SorvoPipeline pipeline(name, source, scratch("out-" + name).string());
    pipeline.validatedSchema = SorvoTable::csv(csv, ',', SorvoTable::rowLimit).schema();
    pipeline.validatedFingerprint = pipeline.fingerprint();
    return pipeline;
  }

  // An HTTP pipeline on `url`, validated against the test server's records.
  static SorvoPipeline validatedHttpPipeline(const std::string& name, const std::string& url,
                                             const std::string& destination) {
    SorvoSource source;
    source.kind = SorvoSourceKind::http;
    source.location = url;
    source.format = SorvoFormat::json;
    source.credentialID = SorvoUUID::random().text();
    SorvoPipeline pipeline(name, source, destination);
    pipeline.validatedSchema =
        SorvoTable::json(R"([{"city":"Oslo","count":2},{"city":"Rome","count":3}])", "").schema();
    pipeline.validatedFingerprint = pipeline.fingerprint();
    return pipeline;
  }

  void seed(const std::vector<SorvoPipeline>& pipelines) {
    SorvoLibrary library;
    library.pipelines = pipelines;
    SorvoStore(root()).save(library);
  }

  static const SorvoPipeline* find(const SorvoLibrary& library, const SorvoUUID& id) {
    for (const auto& p : library.pipelines) {
      if (p.id == id) return &p;
    }
    return nullptr;
  }

  SorvoLibrary savedLibrary() const { return SorvoStore(root()).load(); }

  // Makes the next library save fail by structure: a folder where the
  // backup file belongs (tests run as root, so permissions would not do).
  void breakSaves() {
    const auto backup = SorvoStore(root()).backupPath();
    std::filesystem::remove(backup);
    std::filesystem::create_directories(backup / "blocker");
  }
  void repairSaves() { std::filesystem::remove_all(SorvoStore(root()).backupPath()); }

  QTemporaryDir dir_;
  double clock_ = 800'000'000;  // 2026-05-09, seconds since 2001
  ModelFakeTokens tokens_;
};
