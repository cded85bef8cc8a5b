/*
 * Checks the bindings through which callers write to the model's open draft. A draft binding holds
 * a pipeline id and a rule binding adds a rule id, and both look up their target again at the time
 * of the write. A write whose target is no longer open or no longer there is dropped and reports
 * false. The last test turns to the model's notice and the pipeline it names.
 */
#include <QSignalSpy>

#include "sorvo_draft_binding.h"
#include "support/model_fixture.h"

namespace {

using DraftBindingTest = ModelFixture;

TEST_F(DraftBindingTest, LateWritesNeverStoreTheThrowAwayOrAnotherDraft) {
  const SorvoPipeline a = validatedFilePipeline("a");
  const SorvoPipeline b = validatedFilePipeline("b");
  seed({a, b});
  // Each case changes the selection between making the binding and writing through it; "stored"
  // says whether that write should still arrive.
  struct Case {
    const char* what;
    std::function<void(SorvoModel&)> after;  // what happened before the late write
    bool stored;
  };
  const Case cases[] = {
      {"its own draft still open", [](SorvoModel&) {}, true},
      {"draft closed", [](SorvoModel& m) { m.select(std::nullopt); }, false},
      {"another pipeline opened", [&](SorvoModel& m) { m.select(b.id); }, false},
      {"closed and reopened", [&](SorvoModel& m) {
         m.select(std::nullopt);
         m.select(a.id);
       }, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    seed({a, b});
    auto model = makeModel();
    model->select(a.id);
    const SorvoDraftBinding pipe(*model, a.id);
    c.after(*model);
    // Taken after the change of selection, to show later that a refused write neither opens a
    // draft nor switches to another one.
    const std::optional<SorvoUUID> openBefore = model->draft() ? std::optional(model->draft()->id) : std::nullopt;
    // Created only now, so that signals caused by the selection itself are not counted.
    QSignalSpy changed(model.get(), &SorvoModel::draftChanged);

    const bool stored = pipe.edit([](SorvoPipeline& p) { p.name = "late"; });
    EXPECT_EQ(stored, c.stored);
    EXPECT_EQ(changed.size(), c.stored ? 1 : 0);
    EXPECT_EQ(model->draft() ? std::optional(model->draft()->id) : std::nullopt, openBefore);
    if (model->draft()) {
      // Holds both ways: with b open the name is still "b", so the comparison gives false, as the
      // case expects.
      EXPECT_EQ(model->draft()->name == "late", c.stored);
    }
    // Nothing reached the library, and a closed draft stays closed: no
    // unsaved throw-away holds updates back or is saved at quit.
    EXPECT_EQ(find(savedLibrary(), a.id)->name, "a");
    EXPECT_EQ(find(savedLibrary(), b.id)->name, "b");
    EXPECT_EQ(savedLibrary().pipelines.size(), 2u);
    if (!model->draft()) {
      EXPECT_FALSE(model->updateBusy());
    }
  }
}

TEST_F(DraftBindingTest, ReadsTheThrowAwayWithoutADraftAndRefusesAForeignValue) {
  const SorvoPipeline a = validatedFilePipeline("a");
  seed({a});
  auto model = makeModel();
  const SorvoDraftBinding none = SorvoDraftBinding::openDraft(*model);
  EXPECT_FALSE(none.isCurrent());
  // Without a draft, get() still returns a usable value with the defaults checked below, so a
  // reader needs no special case.
  const SorvoPipeline throwAway = none.get();
  EXPECT_EQ(throwAway.name, "Untitled pipeline");
  EXPECT_EQ(throwAway.source.kind, SorvoSourceKind::file);
  EXPECT_TRUE(throwAway.source.location.empty());
  EXPECT_EQ(throwAway.source.format, SorvoFormat::csv);
  EXPECT_EQ(SorvoUUID::parse(throwAway.source.credentialID).has_value(), true);
  EXPECT_TRUE(throwAway.destination.empty());
  // Writing that value back is refused even though it came from this very binding, and no draft
  // appears because of it.
  EXPECT_FALSE(none.set(throwAway));
  EXPECT_FALSE(model->draft().has_value());

  model->select(a.id);
  const SorvoDraftBinding pipe = SorvoDraftBinding::openDraft(*model);
  EXPECT_TRUE(pipe.isCurrent());
  SorvoPipeline foreign = pipe.get();
  // The id alone makes the value foreign; the changed name only serves to show whether it got
  // through.
  foreign.id = SorvoUUID::random();
  foreign.name = "foreign";
  EXPECT_FALSE(pipe.set(foreign));
  // The model itself refuses another pipeline's value too.
  EXPECT_FALSE(model->setDraft(foreign));
  EXPECT_EQ(model->draft()->name, "a");
}

TEST_F(DraftBindingTest, RuleBindingFindsItsRuleByIdAtEveryWrite) {
  SorvoPipeline p = validatedFilePipeline("rules");
  p.rules = {SorvoRule::make(SorvoOperation::trim, "a"), SorvoRule::make(SorvoOperation::sort, "b"),
             SorvoRule::make(SorvoOperation::number, "c")};
  seed({p});
  auto model = makeModel();
  model->select(p.id);
  const SorvoDraftBinding pipe(*model, p.id);
  // Bound to the sort rule, which sits at index 1 for now.
  const SorvoRuleBinding sort(pipe, p.rules[1].id);

  // Moved to the front: the write still reaches the sort rule.
  editDraft(*model, [](SorvoPipeline& d) { std::swap(d.rules[0], d.rules[1]); });
  EXPECT_TRUE(sort.edit([](SorvoRule& r) { r.column = "moved"; }));
  EXPECT_EQ(model->draft()->rules[0].column, "moved");
  // After the swap index 1 holds the trim rule. A binding that remembered its position would have
  // written "moved" here, over "a".
  EXPECT_EQ(model->draft()->rules[1].column, "a");

  // An unchanged value writes nothing.
  QSignalSpy changed(model.get(), &SorvoModel::draftChanged);
  // True means that the rule was found, not that anything changed.
  EXPECT_TRUE(sort.edit([](SorvoRule&) {}));
  EXPECT_EQ(changed.size(), 0);

  // The id is never edited through the binding.
  EXPECT_TRUE(sort.edit([](SorvoRule& r) { r.id = SorvoUUID::random(); }));
  // The edit reports success, yet the rule keeps its old id; with a new one this binding could no
  // longer find it.
  EXPECT_EQ(model->draft()->rules[0].id, p.rules[1].id);

  // Removed: the write is dropped and nothing else changes.
  editDraft(*model, [](SorvoPipeline& d) { d.rules.erase(d.rules.begin()); });
  // The erased rule at index 0 was the sort rule, because of the swap above. This copy shows that
  // neither remaining rule takes the write in its place.
  const auto before = model->draft()->rules;
  EXPECT_FALSE(sort.edit([](SorvoRule& r) { r.column = "gone"; }));
  EXPECT_FALSE(sort.get().has_value());
  EXPECT_EQ(model->draft()->rules, before);
}

TEST_F(DraftBindingTest, APublicationNoticeNamesItsPipelineUntilAnotherNotice) {
  const SorvoPipeline a = validatedFilePipeline("a");
  const SorvoPipeline b = validatedFilePipeline("b");
  seed({a, b});
  auto model = makeModel();
  model->select(b.id);
  EXPECT_FALSE(model->noticePipeline().has_value());
  QSignalSpy notices(model.get(), &SorvoModel::noticeChanged);

  // Pipeline a runs while b is the open one, so the notice has to name the pipeline that published
  // and not the selected one.
  model->start(a.id);
  ASSERT_TRUE(waitFor([&] { return model->running().empty(); }));
  EXPECT_TRUE(model->notice().startsWith("Published 3 rows"));
  EXPECT_EQ(model->noticePipeline(), a.id);

  // The same text for another pipeline still tells its listeners.
  const int before = static_cast<int>(notices.size());
  model->start(b.id);
  ASSERT_TRUE(waitFor([&] { return model->running().empty(); }));
  EXPECT_EQ(model->noticePipeline(), b.id);
  // Asks only for at least one more signal, leaving open how many a run sends.
  EXPECT_GT(notices.size(), before);

  ASSERT_TRUE(model->saveDraft());
  EXPECT_EQ(model->notice(), "Saved");
  // "Saved" is not a publication, so it clears the pipeline the previous notice named.
  EXPECT_FALSE(model->noticePipeline().has_value());
}

}  // namespace
