#pragma once

// Editors and inspectors over a real model in a temp folder: previews run
// on the real engine, work is held in flight by a loopback HTTP server or
// by a planner that answers only when released.

#include <QApplication>
#include <QWidget>

#include <memory>

#include "Editor/sorvo_editor.h"
#include "sorvo/proposal.h"
#include "sorvo/provider.h"
#include "support/held_planner.h"
#include "support/model_fixture.h"
#include "support/model_http_server.h"

class EditorFixture : public ModelFixture {
 protected:
  void TearDown() override { releasePlanner(); }

  // The planner answers with one trim rule, at once or once released.
  SorvoModelEnvironment environment() {
    SorvoModelEnvironment env = ModelFixture::environment();
    env.work.propose = planner_.propose();
    return env;
  }
  void holdPlanner() { planner_.hold(); }
  void releasePlanner() { planner_.release(); }

  // Seeds `pipelines`, starts the model and opens the first one.
  std::unique_ptr<SorvoModel> open(const std::vector<SorvoPipeline>& pipelines) {
    seed(pipelines);
    auto model = ModelFixture::makeModel(environment());
    model->select(pipelines.front().id);
    return model;
  }
  static void previewAndWait(SorvoModel& model) {
    model.validate();
    ASSERT_TRUE(waitFor([&] { return !model.working(); }));
    ASSERT_TRUE(model.preview());
  }
  static void ask(SorvoModel& model) {
    model.ask("trim it", SorvoProvider::lmStudio, "http://127.0.0.1:1", "m", "");
  }

  // A file pipeline that was never previewed.
  SorvoPipeline filePipeline(const std::string& name, const std::string& csv = kOrders) {
    SorvoPipeline p = validatedFilePipeline(name, csv);
    p.validatedFingerprint.reset();
    p.validatedSchema.reset();
    return p;
  }
  static SorvoPipeline withRules(SorvoPipeline p, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) p.rules.push_back(SorvoRule::make(SorvoOperation::trim, "region"));
    return p;
  }

  // An editor on the model's open draft, shown and active.
  static std::unique_ptr<SorvoEditor> editorFor(SorvoModel& model) {
    auto editor = std::make_unique<SorvoEditor>(model, SorvoDraftBinding::openDraft(model));
    editor->resize(1000, 700);
    editor->show();
    QApplication::setActiveWindow(editor.get());
    return editor;
  }

  template <class T>
  static T* child(QWidget& root, const char* name) {
    T* found = root.findChild<T*>(name);
    EXPECT_NE(found, nullptr) << name;
    return found;
  }
  // Shown and enabled, as a user meets it.
  static bool usable(QWidget* widget) { return widget && widget->isVisible() && widget->isEnabled(); }

  HeldPlanner planner_{false};
};
