/*
 * Checks the two kinds of background request the model makes: previews, which validate the draft,
 * and AI planning, which proposes new rules. A preview reads the source, and on success its result
 * is stored and the validated draft saved, unless the definition changed meanwhile. Planning needs
 * a preview that matches the current source, and its proposal changes the draft only once applied.
 * A server or planner that holds its answer lets the tests edit or cancel at a known moment, and
 * working() and aiWorking() tell when each request has ended.
 */
#include <functional>

#include "sorvo/executor.h"
#include "sorvo/proposal.h"
#include "sorvo/provider.h"
#include "support/held_planner.h"
#include "support/model_fixture.h"
#include "support/model_http_server.h"

namespace {

class ModelRequestsTest : public ModelFixture {
 protected:
  // Opens `pipeline` (seeded) in a fresh model.
  std::unique_ptr<SorvoModel> openModel(const SorvoPipeline& pipeline,
                                        std::optional<SorvoModelEnvironment> env = std::nullopt) {
    // The library has to be on disk before the model is made, or select() would not find the
    // pipeline.
    seed({pipeline});
    auto model = makeModel(env ? std::move(*env) : environment());
    model->select(pipeline.id);
    return model;
  }
  // Returns void because ASSERT_TRUE needs that. A timeout ends only this helper, and the calling
  // test goes on with the failure recorded.
  static void previewAndWait(SorvoModel& model) {
    model.validate();
    ASSERT_TRUE(waitFor([&] { return !model.working(); }));
  }
  // Drops the fingerprint and the schema, so a draft that is validated later can owe that only to
  // a preview made in the test.
  SorvoPipeline unvalidatedFile(const std::string& name) {
    SorvoPipeline p = validatedFilePipeline(name);
    p.validatedFingerprint.reset();
    p.validatedSchema.reset();
    return p;
  }
};

TEST_F(ModelRequestsTest, SuccessfulPreviewValidatesAndSavesTheDraft) {
  auto model = openModel(unvalidatedFile("orders"));
  previewAndWait(*model);
  EXPECT_EQ(model->notice(), "Validated · 3 rows read → 3 rows ready. No output published.");
  EXPECT_TRUE(model->failure().isEmpty());
  ASSERT_TRUE(model->preview());
  EXPECT_EQ(model->preview()->output.rows.size(), 3u);
  EXPECT_TRUE(model->draft()->isValidated());
  EXPECT_TRUE(model->previewMatchesSource());
  EXPECT_FALSE(model->hasUnsavedDraft());
  // Read back from disk: the preview saves the draft itself, without a call to saveDraft().
  EXPECT_TRUE(savedLibrary().pipelines.at(0).isValidated());
}

TEST_F(ModelRequestsTest, FileAndSQLitePreviewsNeverAskTheKeyring) {
  tokens_.failing = true;  // as on a desktop without a Secret Service
  auto model = openModel(unvalidatedFile("orders"));
  previewAndWait(*model);
  EXPECT_TRUE(model->failure().isEmpty()) << model->failure().toStdString();
  EXPECT_TRUE(model->draft()->isValidated());
  // Zero reads shows that the token store isn't touched at all, rather than that its error was
  // ignored.
  EXPECT_EQ(tokens_.reads(), 0);
}

TEST_F(ModelRequestsTest, HttpPreviewThatCannotReadItsTokenFails) {
  ModelHttpServer server;
  // The server is ready to answer, so only the unreadable token can stop this preview.
  server.open();
  tokens_.failing = true;
  auto model = openModel(validatedHttpPipeline("api", server.url(), scratch("out").string()));
  // Clears anything reported while the pipeline was opened, so the text below has to come from the
  // preview.
  model->setFailure("");
  previewAndWait(*model);
  EXPECT_EQ(model->failure(), "Could not read this API token from the keyring.");
  EXPECT_EQ(model->notice(), "");
  EXPECT_FALSE(model->preview());
  // The token is read before anything is sent, so the server sees no request.
  EXPECT_EQ(server.requests(), 0);
}

TEST_F(ModelRequestsTest, EngineErrorBecomesTheFailureAndStoresNothing) {
  SorvoPipeline p = unvalidatedFile("nodest");
  // A relative destination is refused, so the preview fails even though its source file is
  // readable.
  p.destination = "relative/folder";
  auto model = openModel(p);
  previewAndWait(*model);
  EXPECT_EQ(model->failure(), "Choose an output folder and CSV or JSON format.");
  EXPECT_EQ(model->notice(), "");
  EXPECT_FALSE(model->preview());
  EXPECT_FALSE(model->draft()->validatedFingerprint);
}

TEST_F(ModelRequestsTest, EditsDuringAPreviewDiscardOnlyDefinitionChanges) {
  struct Case {
    const char* what;
    std::function<void(SorvoModel&, const SorvoUUID& other)> edit;
    bool kept;
  };
  // A new name or schedule doesn't alter what the preview computed, so its result is kept. A new
  // rule does, and a removed draft has nothing left to validate.
  const Case cases[] = {
      {"rename",
       [](SorvoModel& m, const SorvoUUID&) {
         SorvoPipeline d = *m.draft();
         d.name = "renamed";
         m.setDraft(d);
       },
       true},
      {"schedule",
       [](SorvoModel& m, const SorvoUUID&) {
         SorvoPipeline d = *m.draft();
         d.schedule = SorvoSchedule::interval(30);
         m.setDraft(d);
       },
       true},
      {"rule",
       [](SorvoModel& m, const SorvoUUID&) {
         SorvoPipeline d = *m.draft();
         d.rules.push_back(SorvoRule::make(SorvoOperation::trim, "city"));
         m.setDraft(d);
       },
       false},
      {"draft removed", [](SorvoModel& m, const SorvoUUID& id) { m.remove(id); }, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ModelHttpServer server;
    SorvoPipeline p = validatedHttpPipeline("api", server.url(), scratch("out").string());
    // Starts without a fingerprint, so validation in the kept cases has to come from this preview.
    p.validatedFingerprint.reset();
    auto model = openModel(p);
    model->validate();
    // Once the request has arrived, the preview is under way with the old definition, and the edit
    // is sure to fall in the middle of it.
    ASSERT_TRUE(waitFor([&] { return server.requests() == 1; }));
    c.edit(*model, p.id);
    server.open();
    ASSERT_TRUE(waitFor([&] { return !model->working(); }));
    if (c.kept) {
      EXPECT_TRUE(model->failure().isEmpty()) << model->failure().toStdString();
      EXPECT_TRUE(model->preview());
      EXPECT_TRUE(model->draft()->isValidated());
    } else {
      EXPECT_EQ(model->failure(), "The definition changed. Run another preview.");
      EXPECT_EQ(model->notice(), "");
      EXPECT_FALSE(model->preview());
      // Removing the pipeline leaves no draft, so that is tested before the fingerprint is read.
      EXPECT_TRUE(!model->draft() || !model->draft()->validatedFingerprint);
    }
  }
}

TEST_F(ModelRequestsTest, CancelStopsAPreviewHeldBySilentServer) {
  ModelHttpServer server;  // never opened: the server stays silent
  SorvoPipeline p = validatedHttpPipeline("api", server.url(), scratch("out").string());
  auto model = openModel(p);
  model->validate();
  ASSERT_TRUE(waitFor([&] { return server.requests() == 1; }));
  model->validate();  // refused while one runs
  model->create();    // refused while a preview runs
  EXPECT_EQ(model->library().pipelines.size(), 1u);
  EXPECT_TRUE(model->updateBusy());
  model->cancel();
  // The server never answers, so the cancel alone has to end the preview.
  ASSERT_TRUE(waitFor([&] { return !model->working(); }, 5000));
  EXPECT_EQ(model->notice(), "Preview canceled");
  EXPECT_TRUE(model->failure().isEmpty());
  // Still one request, so the second validate() never reached the server.
  EXPECT_EQ(server.requests(), 1);
}

class ModelAskTest : public ModelRequestsTest {
 protected:
  // The planner holds each request until released.
  SorvoModelEnvironment plannerEnvironment() {
    SorvoModelEnvironment env = environment();
    env.work.propose = planner_.propose();
    return env;
  }
  void release() { planner_.release(); }
  // Lets go of a request that is still held when a test ends without releasing it.
  void TearDown() override { release(); }

  // A previewed model ready to ask.
  std::unique_ptr<SorvoModel> previewed() {
    auto model = openModel(unvalidatedFile("orders"), plannerEnvironment());
    previewAndWait(*model);
    return model;
  }
  // The provider, address and model name only fill in the request, because the answer comes from
  // planner_.
  void ask(SorvoModel& model) { model.ask("trim it", SorvoProvider::lmStudio, "http://127.0.0.1:1", "m", ""); }

  HeldPlanner planner_{true};
};

TEST_F(ModelAskTest, ProposalArrivesAndApplyingItReplacesTheRules) {
  auto model = previewed();
  // Released ahead of the request, so the planner can answer without being held.
  release();
  ask(*model);
  ASSERT_TRUE(waitFor([&] { return !model->aiWorking(); }));
  ASSERT_TRUE(model->proposal());
  EXPECT_EQ(model->proposal()->explanation(), "Trim the region.");
  ASSERT_TRUE(planner_.lastRequest());
  EXPECT_EQ(planner_.lastRequest()->instruction, "trim it");
  // Applying replaces the rules and uses up the proposal. The preview is dropped too, since it
  // shows the output of the old rules, and the draft stays unsaved until the user acts.
  model->applyProposal();
  ASSERT_EQ(model->draft()->rules.size(), 1u);
  EXPECT_EQ(model->draft()->rules[0].operation, SorvoOperation::trim);
  EXPECT_FALSE(model->proposal());
  EXPECT_FALSE(model->preview());
  EXPECT_FALSE(model->previewMatchesSource());
  EXPECT_EQ(model->notice(), "Proposal applied. Preview again before running.");
  EXPECT_TRUE(model->hasUnsavedDraft());
}

TEST_F(ModelAskTest, AskIsRefusedWithoutAMatchingPreview) {
  struct Case {
    const char* what;
    std::function<void(SorvoModel&)> setUp;
  };
  // Each entry spoils the finished preview in another way, and all four have to give the same
  // refusal without starting a request.
  const Case cases[] = {
      {"no preview", [](SorvoModel& m) { m.clearPreview(); }},
      {"source changed",
       [](SorvoModel& m) {
         SorvoPipeline d = *m.draft();
         d.source.location += ".other";
         m.setDraft(d);
       }},
      {"source kind chosen", [](SorvoModel& m) { m.chooseSourceKind(SorvoSourceKind::http); }},
      {"preview running", [](SorvoModel& m) { m.validate(); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto model = previewed();
    c.setUp(*model);
    ask(*model);
    EXPECT_EQ(model->failure(), "Preview the current source first so AI can use its correct schema.");
    EXPECT_FALSE(model->aiWorking());
    // Lets the preview started by the last case finish before its model is destroyed; the other
    // cases have nothing to wait for.
    waitFor([&] { return !model->working(); });
  }
}

TEST_F(ModelAskTest, RuleEditWhilePlanningDiscardsTheProposalButARenameDoesNot) {
  for (const bool ruleEdit : {true, false}) {
    SCOPED_TRACE(ruleEdit ? "rule edit" : "rename");
    // The first pass released the planner, so it has to be held again for the second.
    planner_.hold();
    auto model = previewed();
    ask(*model);
    EXPECT_TRUE(model->aiWorking());
    model->validate();  // refused while planning
    EXPECT_FALSE(model->working());
    SorvoPipeline d = *model->draft();
    if (ruleEdit) {
      d.rules.push_back(SorvoRule::make(SorvoOperation::trim, "amount"));
    } else {
      d.name = "renamed";
    }
    // The edit lands while the request is held, so the answer meets a changed draft. Only a change
    // to the rules makes the proposal outdated.
    model->setDraft(d);
    release();
    ASSERT_TRUE(waitFor([&] { return !model->aiWorking(); }));
    EXPECT_EQ(static_cast<bool>(model->proposal()), !ruleEdit);
    EXPECT_EQ(model->failure(),
              ruleEdit ? "The definition changed while AI was planning. Ask again using the current preview." : "");
  }
}

TEST_F(ModelAskTest, CancelledPlanningIsANoticeNotAFailure) {
  auto model = previewed();
  ask(*model);
  // The planner isn't released in this test, so the request has to end through the cancel.
  model->cancel();
  ASSERT_TRUE(waitFor([&] { return !model->aiWorking(); }));
  EXPECT_EQ(model->notice(), "AI request canceled");
  EXPECT_TRUE(model->failure().isEmpty());
  EXPECT_FALSE(model->proposal());
}

TEST_F(ModelRequestsTest, RealPlannerErrorReachesTheFailureText) {
  auto model = openModel(unvalidatedFile("orders"));
  previewAndWait(*model);
  // Uses the fixture's default environment instead of the held planner. The empty model name is
  // refused, and that error has to reach the user unchanged.
  model->ask("group by region", SorvoProvider::lmStudio, "http://127.0.0.1:1234", "", "");
  ASSERT_TRUE(waitFor([&] { return !model->aiWorking(); }));
  EXPECT_EQ(model->failure(), "Choose a model in Settings → AI.");
}

}  // namespace
