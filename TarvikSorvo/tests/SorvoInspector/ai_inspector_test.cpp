/*
 * Drives the AI pane with mouse and key events against a live model whose preview, planning and
 * run work can be held in flight. Planning is answered inside the process: a substitute records
 * the request and parses a canned answer, while preview and run go on to the engine once their
 * gate opens. A test calls makePreviewed() for a validated model, inspect() for the pane on it,
 * then type() and suggest() to act as the user. Settings, instruction text and gates belong to the
 * fixture, so they carry over between the models and inspectors that one test builds in a loop.
 */
#include <QComboBox>
#include <QRegularExpression>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "SorvoInspector/ai_inspector.h"
#include "SorvoInspector/sorvo_inspector.h"
#include "background_task.h"
#include "sorvo/executor.h"
#include "sorvo/proposal.h"
#include "sorvo_draft_binding.h"
#include "support/model_fixture.h"
#include "tarvik/defaults.h"
#include "tarvik_ui/plain_text.h"

namespace {

// The engine work of the model with gates that hold a preview, a planning
// request or a run in flight, and the last planning request seen. Shared
// with the worker threads, so it outlives the test's model.
struct HeldWork {
  // The propose function takes this lock only to copy the request in and the answer out, and
  // parses without it.
  std::mutex mutex;
  std::condition_variable changed;
  // False means open. A gate set to true holds the work that reaches it until release(), so a test
  // has to set it before it starts that work.
  bool holdPreview = false, holdPropose = false, holdRun = false;
  // Empty until the first planning request. Later requests overwrite it and release() leaves it
  // alone, so it describes the latest one.
  std::optional<SorvoPlanRequest> request;
  // One trim step by default. It is read after the propose gate opens, so a test with other needs
  // replaces it before it clicks Suggest.
  std::string answer = R"({"explanation":"Trim the region.","rules":[{"operation":"trim","column":"region"}]})";

  // Takes the flag by reference so that one function serves the three gates, and returns at once
  // when the gate is open. It doesn't look at a stop token: cancelled work also stays here until
  // release().
  void wait(bool& hold) {
    std::unique_lock lock(mutex);
    changed.wait(lock, [&] { return !hold; });
  }
  // Opens all three gates and leaves them open; a later hold has to be set again.
  void release() {
    {
      // The inner scope gives up the lock before the notification, so woken threads don't run
      // straight into a mutex that is still held.
      std::lock_guard lock(mutex);
      holdPreview = holdPropose = holdRun = false;
    }
    // Workers held at different gates share this one condition variable, so waking a single one
    // could leave the others asleep.
    changed.notify_all();
  }
};

SorvoRule trim(const std::string& column) {
  SorvoRule rule = SorvoRule::make(SorvoOperation::trim);
  rule.column = column;
  return rule;
}

class AIInspectorTest : public ModelFixture {
 protected:
  // The gates open first: a worker still parked at one could never finish, and the wait for the
  // pool would run into its ten seconds.
  void TearDown() override {
    held_->release();
    EXPECT_TRUE(sorvoBackgroundPool().waitForDone(10000));
  }

  // A model with the pipeline "orders" (`rules` trim steps) open and
  // previewed, so Suggest can be enabled.
  std::unique_ptr<SorvoModel> makePreviewed(int rules = 0, bool readOnly = false) {
    SorvoPipeline p = validatedFilePipeline("orders");
    for (int i = 0; i < rules; ++i) p.rules.push_back(trim("region"));
    // Taken after the steps are added, because it has to describe the pipeline exactly as it is
    // seeded. Stamped earlier, it would miss the added steps.
    p.validatedFingerprint = p.fingerprint();
    id_ = p.id;
    seed({p});
    // Comes after seed(), which needs to store the pipeline before saving is made to fail.
    if (readOnly) breakSaves();
    SorvoModelEnvironment env = environment();
    // The wrappers below copy this by value, since they are called after this function has
    // returned.
    const SorvoEngineWork engine = SorvoEngineWork::engine();
    // Each wrapper holds its own shared pointer to the gates, so a worker that finishes late still
    // finds them alive.
    env.work.preview = [held = held_, engine](const SorvoPipeline& pipe, const std::optional<std::string>& bearer,
                                              std::stop_token stop) {
      held->wait(held->holdPreview);
      return engine.preview(pipe, bearer, stop);
    };
    // Ignores the preview, the current steps and the stop token; the outcome depends only on the
    // canned answer and the request's provider. The text still goes through SorvoProposal::parse,
    // so the tests cover the way from JSON to the pane.
    env.work.propose = [held = held_](const SorvoPlanRequest& request, const SorvoPreview&,
                                      const std::vector<SorvoRule>&, std::stop_token) {
      {
        std::lock_guard lock(held->mutex);
        // Recorded before the gate, so the request can be read while its answer is still held
        // back.
        held->request = request;
      }
      held->wait(held->holdPropose);
      std::string answer;
      {
        std::lock_guard lock(held->mutex);
        answer = held->answer;
      }
      auto proposal = std::make_shared<const SorvoProposal>(SorvoProposal::parse(answer, request.provider));
      return SorvoProposalOutcome{proposal, proposal->rules()};
    };
    env.work.run = [held = held_, engine](const SorvoPipeline& pipe, const std::optional<std::string>& bearer,
                                          const SorvoUUID& runID, std::stop_token stop) {
      held->wait(held->holdRun);
      return engine.run(pipe, bearer, runID, stop);
    };
    auto model = makeModel(std::move(env));
    model->select(p.id);
    model->validate();
    // Waits for idle as well as for the preview, because Suggest stays disabled while the model
    // works. It is EXPECT because gtest's ASSERT macros return without a value and can't be used
    // in a function that returns one.
    EXPECT_TRUE(waitFor([&] { return model->preview() != nullptr && !model->working(); }));
    return model;
  }
  // Builds the pane on the open draft. The instruction is bound to instruction_, so the text
  // outlives a single inspector. Tests declare the model before the inspector, which makes the
  // inspector go first at the end of the scope.
  std::unique_ptr<SorvoInspector> inspect(SorvoModel& model) {
    auto inspector = std::make_unique<SorvoInspector>(
        model, SorvoDraftBinding::openDraft(model),
        SorvoTextBinding{[this] { return instruction_; }, [this](const QString& text) { instruction_ = text; }},
        SorvoStage::ai(), SorvoInspectorActions{}, defaults_);
    // Only counts the requests, so a test can tell that the settings button was clicked exactly
    // once.
    inspector->setOpenSettings([this] { ++settingsOpened_; });
    inspector->resize(292, 800);
    // The tests ask for isVisible(), which is true only when the widget and its parents are shown.
    // Without this call those checks would fail for reasons unrelated to the pane.
    inspector->show();
    return inspector;
  }
  // Looks the widget up by object name and type. A miss is logged with the name and returned as
  // null.
  template <class T>
  static T* child(QWidget& parent, const char* name) {
    auto* found = parent.findChild<T*>(name);
    EXPECT_NE(found, nullptr) << name;
    return found;
  }
  // Replaces the field's text through key events, so the field reacts as it does to a user. A line
  // break is sent as the Return key: "a\nb" becomes a, Return, b. Empty text splits into one empty
  // line, so only the clearing takes place.
  static void type(SorvoInspector& inspector, const QString& text) {
    auto* field = child<QPlainTextEdit>(inspector, "instructionField");
    field->setFocus();
    field->selectAll();
    QTest::keyClick(field, Qt::Key_Backspace);
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (qsizetype i = 0; i < lines.size(); ++i) {
      if (i > 0) QTest::keyClick(field, Qt::Key_Return);
      QTest::keyClicks(field, lines[i]);
    }
  }
  // Returns a copy made under the lock, because a worker may be writing the request at the same
  // time.
  std::optional<SorvoPlanRequest> lastRequest() {
    std::lock_guard lock(held_->mutex);
    return held_->request;
  }
  // Suggest, then wait for the proposal (or the request's end).
  void suggest(SorvoInspector& inspector, SorvoModel& model) {
    // A disabled button ignores the click, and the wait below then ends at once. Callers therefore
    // check the proposal or lastRequest() to learn whether anything was sent.
    QTest::mouseClick(child<QPushButton>(inspector, "suggestButton"), Qt::LeftButton);
    // A failed ASSERT leaves only this helper, not the test that called it.
    ASSERT_TRUE(waitFor([&] { return !model.aiWorking(); }));
  }

  TarvikDefaults defaults_{scratch("settings.json")};
  // Held by shared pointer because the work functions given to the model keep copies of it on
  // other threads.
  std::shared_ptr<HeldWork> held_ = std::make_shared<HeldWork>();
  QString instruction_;
  int settingsOpened_ = 0;
  // The pipeline of the latest makePreviewed() call; a test that builds several models sees only
  // the last one's id.
  SorvoUUID id_;
};

// Stored names match exactly, including case: "codex" selects row 1 and the cloud status, while
// "Codex" is unknown. An unknown name falls back to LM Studio for the status and the request, but
// the picker doesn't pretend that it was chosen.
TEST_F(AIInspectorTest, TheStoredProviderResolvesExactlyForStatusPickerAndSuggest) {
  struct Case {
    std::optional<std::string> stored;
    const char* status;
    // -1 is the combo box's index for no selected row.
    int pickerRow;
    SorvoProvider provider;
    const char* model;
    const char* executable;
  };
  const Case cases[] = {
      {std::nullopt, "Local", 0, SorvoProvider::lmStudio, "lm-model", "/claude/path"},
      {"lmStudio", "Local", 0, SorvoProvider::lmStudio, "lm-model", "/claude/path"},
      {"codex", "Cloud", 1, SorvoProvider::codex, "codex-model", "/codex/path"},
      {"claude", "Cloud", 2, SorvoProvider::claude, "claude-model", "/claude/path"},
      {"Codex", "Local", -1, SorvoProvider::lmStudio, "lm-model", "/claude/path"},
      {"", "Local", -1, SorvoProvider::lmStudio, "lm-model", "/claude/path"},
      {"x", "Local", -1, SorvoProvider::lmStudio, "lm-model", "/claude/path"},
  };
  // Each provider's model and each path gets a value of its own, so a request that mixes up two
  // settings fails the comparison.
  defaults_.setString("sorvoLMEndpoint", "http://127.0.0.1:9");
  defaults_.setString("sorvoLMModel", "lm-model");
  defaults_.setString("sorvoCodexModel", "codex-model");
  defaults_.setString("sorvoClaudeModel", "claude-model");
  defaults_.setString("sorvoCodexPath", "/codex/path");
  defaults_.setString("sorvoClaudePath", "/claude/path");
  auto model = makePreviewed();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stored.value_or("(nothing stored)"));
    if (c.stored) {
      defaults_.setString("sorvoAIProvider", *c.stored);
    } else {
      // Keeps the case with nothing stored independent of its place in the table; otherwise it
      // would see the value of the case before it.
      defaults_.remove("sorvoAIProvider");
    }
    // Built after the setting is written, so that each case starts from the stored value rather
    // than from a change made while the pane is open.
    auto inspector = inspect(*model);
    EXPECT_EQ(child<QLabel>(*inspector, "aiStatusLabel")->text(), c.status);
    EXPECT_EQ(child<QComboBox>(*inspector, "providerPicker")->currentIndex(), c.pickerRow);
    type(*inspector, "Trim the region");
    suggest(*inspector, *model);
    const auto request = lastRequest();
    ASSERT_TRUE(request);
    EXPECT_EQ(request->provider, c.provider);
    EXPECT_EQ(request->model, c.model);
    EXPECT_EQ(request->executable, c.executable);
    EXPECT_EQ(request->endpoint, "http://127.0.0.1:9");
  }
}

// No model or path is stored here, and both go out empty instead of being filled in. The endpoint
// differs: it arrives with a local default although nothing was stored for it either.
TEST_F(AIInspectorTest, EmptyModelAndPathAreSentEmpty) {
  defaults_.setString("sorvoAIProvider", "claude");
  auto model = makePreviewed();
  auto inspector = inspect(*model);
  type(*inspector, "x");
  suggest(*inspector, *model);
  ASSERT_TRUE(lastRequest());
  EXPECT_EQ(lastRequest()->model, "");
  EXPECT_EQ(lastRequest()->executable, "");
  EXPECT_EQ(lastRequest()->endpoint, "http://127.0.0.1:1234");
}

TEST_F(AIInspectorTest, ThePickerStoresTheRawValueOfItsRow) {
  auto model = makePreviewed();
  auto inspector = inspect(*model);
  auto* picker = child<QComboBox>(*inspector, "providerPicker");
  ASSERT_EQ(picker->count(), 3);
  EXPECT_EQ(picker->itemText(0), "LM Studio · Local");
  EXPECT_EQ(picker->itemText(1), "Codex CLI · Cloud");
  EXPECT_EQ(picker->itemText(2), "Claude CLI · Cloud");
  picker->setCurrentIndex(2);
  // QComboBox emits activated only for a user's choice, not for setCurrentIndex(), so the test
  // sends the signal itself.
  emit picker->activated(2);
  // What is stored is the provider's raw name, not the label of the row.
  EXPECT_EQ(defaults_.getString("sorvoAIProvider"), "claude");
  EXPECT_EQ(child<QLabel>(*inspector, "aiStatusLabel")->text(), "Cloud");
}

TEST_F(AIInspectorTest, SuggestIsEnabledOnlyWhenIdleWithAFittingPreviewAndAnInstruction) {
  struct Case {
    const char* what;
    QString instruction;
    // Runs after the instruction is typed and brings the model into the state under test. The
    // button is checked right afterwards, without waiting.
    std::function<void(SorvoModel&, SorvoInspector&)> make;
    bool enabled;
    bool previewButton;
  };
  const auto nothing = [](SorvoModel&, SorvoInspector&) {};
  const Case cases[] = {
      {"ready", "Trim", nothing, true, false},
      {"blanks and line breaks", " \n \n  ", nothing, false, false},
      {"empty", "", nothing, false, false},
      {"source changed", "Trim",
       [this](SorvoModel& m, SorvoInspector&) {
         // The other file has the same contents, so the changed location alone makes the preview
         // unfit.
         const std::string other = writeFile("other.csv", kOrders).string();
         editDraft(m, [&](SorvoPipeline& p) { p.source.location = other; });
       },
       false, true},
      {"preview running", "Trim",
       [this](SorvoModel& m, SorvoInspector&) {
         // The gate closes before the work starts; the other way round, the preview could finish
         // before the button is looked at.
         held_->holdPreview = true;
         m.validate();
       },
       false, false},
      {"AI request running", "Trim",
       [this](SorvoModel&, SorvoInspector& i) {
         held_->holdPropose = true;
         QTest::mouseClick(child<QPushButton>(i, "suggestButton"), Qt::LeftButton);
       },
       false, false},
      {"this pipeline running", "Trim",
       [this](SorvoModel& m, SorvoInspector&) {
         held_->holdRun = true;
         m.start(id_);
       },
       false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // A fresh model for each case, because the earlier ones leave an edited draft or a finished
    // run behind.
    auto model = makePreviewed();
    auto inspector = inspect(*model);
    type(*inspector, c.instruction);
    c.make(*model, *inspector);
    EXPECT_EQ(child<QPushButton>(*inspector, "suggestButton")->isEnabled(), c.enabled);
    // isVisibleTo() asks whether the button would show along with the inspector, whatever the
    // state of the window itself.
    EXPECT_EQ(child<QPushButton>(*inspector, "previewSourceButton")->isVisibleTo(inspector.get()), c.previewButton);
    // With a gate still closed the work could not end, and the next makePreviewed() would wait in
    // vain for its preview. The wait below then lets the model come to rest before it is
    // destroyed.
    held_->release();
    ASSERT_TRUE(waitFor([&] { return !model->working() && !model->aiWorking() && model->running().empty(); }));
  }
}

// The blanks at the start and the line break and blank at the end have to pass the field, the
// binding and the request unchanged. Suggesting must not clear the text either, so it can be
// edited and sent again.
TEST_F(AIInspectorTest, TheInstructionIsSentUntrimmedAndStaysInTheField) {
  auto model = makePreviewed();
  auto inspector = inspect(*model);
  type(*inspector, "  Trim the region\n ");
  suggest(*inspector, *model);
  ASSERT_TRUE(lastRequest());
  EXPECT_EQ(lastRequest()->instruction, "  Trim the region\n ");
  EXPECT_EQ(instruction_, "  Trim the region\n ");
  EXPECT_EQ(child<QPlainTextEdit>(*inspector, "instructionField")->toPlainText(), "  Trim the region\n ");
}

// Moving the source to another file makes the button appear, and clicking it previews the new
// location. The button hides again once preview and source match.
TEST_F(AIInspectorTest, PreviewSourceRefreshesAStalePreview) {
  auto model = makePreviewed();
  auto inspector = inspect(*model);
  editDraft(*model, [&](SorvoPipeline& p) { p.source.location = writeFile("other.csv", kOrders).string(); });
  auto* preview = child<QPushButton>(*inspector, "previewSourceButton");
  ASSERT_TRUE(preview->isVisible());
  QTest::mouseClick(preview, Qt::LeftButton);
  ASSERT_TRUE(waitFor([&] { return model->previewMatchesSource(); }));
  EXPECT_FALSE(preview->isVisible());
}

TEST_F(AIInspectorTest, AProposalShowsItsCountsExplanationAndSteps) {
  // In this raw string \t is a backslash and a letter, which the JSON parser turns into a tab; the
  // expected text below contains that real tab. The markup and the "&" check that nothing is read
  // as rich text or as a shortcut.
  held_->answer =
      R"({"explanation":"<b>Bold</b> & tabs\there","rules":[{"operation":"trim","column":"region"},)"
      R"({"operation":"number","column":"amount"},{"operation":"sort","column":"a&b","ascending":false}]})";
  auto model = makePreviewed(5);
  auto inspector = inspect(*model);
  EXPECT_FALSE(child<QWidget>(*inspector, "proposalBlock")->isVisible());
  type(*inspector, "Tidy up");
  suggest(*inspector, *model);
  ASSERT_TRUE(model->proposal());
  EXPECT_TRUE(child<QWidget>(*inspector, "proposalBlock")->isVisible());
  EXPECT_EQ(child<QLabel>(*inspector, "proposalCount")->text(), "3 steps");
  // The first number counts the draft's steps, here the five from makePreviewed(5), and the second
  // those of the proposal.
  EXPECT_EQ(child<QPushButton>(*inspector, "applyProposalButton")->text(), "Apply 5 → 3 steps");
  auto* explanation = child<QLabel>(*inspector, "proposalExplanation");
  EXPECT_EQ(explanation->text(), "<b>Bold</b> & tabs\there");
  EXPECT_EQ(explanation->textFormat(), Qt::PlainText);
  EXPECT_TRUE(explanation->textInteractionFlags() & Qt::TextSelectableByMouse);
  // The digits in the pattern select only the rows; names such as proposalRules or
  // proposalRuleTitle don't match.
  const auto rows = child<QWidget>(*inspector, "proposalRules")->findChildren<QWidget*>(QRegularExpression("^proposalRule\\d+$"));
  ASSERT_EQ(rows.size(), 3);
  const auto titles = child<QWidget>(*inspector, "proposalRules")->findChildren<QLabel*>("proposalRuleTitle");
  ASSERT_EQ(titles.size(), 3);
  EXPECT_EQ(titles[0]->text(), "Trim spaces");
  EXPECT_EQ(titles[1]->text(), "To number");
  EXPECT_EQ(titles[2]->text(), "Sort");
  const auto details = child<QWidget>(*inspector, "proposalRules")->findChildren<QLabel*>("proposalRuleDetail");
  EXPECT_EQ(details[2]->textFormat(), Qt::PlainText);
  EXPECT_TRUE(details[2]->text().contains("a&b"));
  // The summary tooltip shows its "&" and "<" literally.
  EXPECT_TRUE(rows[2]->toolTip().contains("a&amp;b")) << rows[2]->toolTip().toStdString();
}

TEST_F(AIInspectorTest, VeryLongAnswerTextsStayInsideThePane) {
  // A word without blanks offers a label no place to wrap, so it could force the pane wider than
  // its fixed width.
  const std::string word(4'000, 'w');
  const std::string column(10'000, 'c');
  held_->answer = R"({"explanation":")" + word + R"(","rules":[{"operation":"trim","column":")" + column + R"("}]})";
  auto model = makePreviewed();
  auto inspector = inspect(*model);
  type(*inspector, "Trim");
  suggest(*inspector, *model);
  ASSERT_TRUE(model->proposal());
  QWidget* panel = child<QWidget>(*inspector, "aiInspector");
  EXPECT_LE(panel->minimumSizeHint().width(), SorvoInspector::kWidth);
  // The full length is still there: the pane must cope with the text, not shorten it.
  EXPECT_EQ(child<QLabel>(*inspector, "proposalExplanation")->text().size(), 4'000);
}

// An empty list of steps is a valid proposal, not a missing one. The block appears without its
// list of rows, and applying it removes the draft's five steps.
TEST_F(AIInspectorTest, AProposalWithoutStepsAppliesAnEmptyList) {
  held_->answer = R"({"explanation":"Nothing is needed.","rules":[]})";
  auto model = makePreviewed(5);
  auto inspector = inspect(*model);
  type(*inspector, "Remove all steps");
  suggest(*inspector, *model);
  ASSERT_TRUE(model->proposal());
  EXPECT_EQ(child<QLabel>(*inspector, "proposalCount")->text(), "0 steps");
  EXPECT_EQ(child<QPushButton>(*inspector, "applyProposalButton")->text(), "Apply 5 → 0 steps");
  EXPECT_FALSE(child<QWidget>(*inspector, "proposalRules")->isVisible());
  QTest::mouseClick(child<QPushButton>(*inspector, "applyProposalButton"), Qt::LeftButton);
  EXPECT_TRUE(model->draft()->rules.empty());
}

TEST_F(AIInspectorTest, ApplyTakesTheStepsAndDiscardKeepsTheDraft) {
  auto model = makePreviewed(2);
  auto inspector = inspect(*model);
  type(*inspector, "Trim");
  suggest(*inspector, *model);
  ASSERT_TRUE(model->proposal());
  QTest::mouseClick(child<QPushButton>(*inspector, "discardProposalButton"), Qt::LeftButton);
  EXPECT_EQ(model->proposal(), nullptr);
  EXPECT_FALSE(child<QWidget>(*inspector, "proposalBlock")->isVisible());
  EXPECT_EQ(model->draft()->rules.size(), 2u);

  // No typing is needed: the instruction is still in the field and the preview still fits, since
  // discarding left the draft alone.
  suggest(*inspector, *model);
  ASSERT_TRUE(model->proposal());
  QTest::mouseClick(child<QPushButton>(*inspector, "applyProposalButton"), Qt::LeftButton);
  // One step, not three: applying replaces the draft's two steps and doesn't append to them.
  ASSERT_EQ(model->draft()->rules.size(), 1u);
  EXPECT_EQ(model->draft()->rules[0].operation, SorvoOperation::trim);
  EXPECT_FALSE(child<QWidget>(*inspector, "proposalBlock")->isVisible());
  // The preview went with the old steps: preview again before suggesting.
  EXPECT_TRUE(child<QPushButton>(*inspector, "previewSourceButton")->isVisible());
  EXPECT_FALSE(child<QPushButton>(*inspector, "suggestButton")->isEnabled());
}

TEST_F(AIInspectorTest, ReadOnlyDisablesEverythingButTheSettingsButton) {
  auto model = makePreviewed(1, true);
  ASSERT_TRUE(model->readOnly());
  ASSERT_TRUE(model->preview());
  auto inspector = inspect(*model);
  instruction_ = "Trim";
  // Asks the model directly, because the Suggest button is disabled here. With a proposal present,
  // Apply and Discard are checked when there is something to apply.
  model->ask("Trim", SorvoProvider::lmStudio, "http://127.0.0.1:1234", "m", "");
  ASSERT_TRUE(waitFor([&] { return model->proposal() != nullptr; }));
  for (const char* name : {"providerPicker", "instructionField", "suggestButton", "applyProposalButton",
                           "discardProposalButton"}) {
    EXPECT_FALSE(child<QWidget>(*inspector, name)->isEnabled()) << name;
  }
  auto* settings = child<QToolButton>(*inspector, "aiSettingsButton");
  EXPECT_TRUE(settings->isEnabled());
  EXPECT_EQ(settings->toolTip(), TarvikPlainText::toolTip("AI settings"));
  EXPECT_EQ(settings->accessibleName(), "AI settings");
  QTest::mouseClick(settings, Qt::LeftButton);
  EXPECT_EQ(settingsOpened_, 1);
}

TEST_F(AIInspectorTest, TheInstructionFieldGrowsFromFourToEightLines) {
  auto model = makePreviewed();
  auto inspector = inspect(*model);
  auto* field = child<QPlainTextEdit>(*inspector, "instructionField");
  const int line = field->fontMetrics().lineSpacing();
  // The empty field's height is the base for the comparisons below, so frame and margins cancel
  // out. Six lines add two line heights; eleven add only four, because growth ends at eight lines.
  const int four = field->height();
  type(*inspector, "a\nb\nc\nd\ne\nf");
  EXPECT_EQ(field->height(), four + 2 * line);
  type(*inspector, "1\n2\n3\n4\n5\n6\n7\n8\n9\n10\n11");
  EXPECT_EQ(field->height(), four + 4 * line);
  // Clearing the text has to shrink the field again, not just stop it from growing.
  type(*inspector, "");
  EXPECT_EQ(field->height(), four);
}

}  // namespace
