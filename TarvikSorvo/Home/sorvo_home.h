#pragma once

#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

#include <QMessageBox>

#include "Editor/sorvo_editor.h"
#include "sorvo/pipeline.h"

class QScrollArea;
class QSplitter;
class QStackedWidget;
class SorvoDashboard;
class SorvoFailureBanner;
class SorvoHomeSidebar;
class SorvoModel;

// The main window's content: a split view of the sidebar (220 to 280 wide,
// 240 at first) and the detail column, which shows the failure banner over
// either the dashboard (no draft open) or the editor of the open draft. It
// owns the removal question that rows and cards raise, and keeps nothing
// else of its own: everything shown is read from the model, every change
// is a model operation. One editor per draft id, built through the draft's
// id-checked binding; opening another pipeline builds a fresh one, edits
// to the same draft keep it. `model` outlives the home. Main thread only.
class SorvoHome : public QWidget {
  Q_OBJECT

 public:
  explicit SorvoHome(SorvoModel& model, QWidget* parent = nullptr);
  ~SorvoHome() override;

  // The sidebar's "Settings" and the editor's AI panel open the settings
  // window through this.
  void setOpenSettings(std::function<void()> action);

  // The pipelines the sidebar and the dashboard list, in library order.
  std::vector<const SorvoPipeline*> filtered() const;

  // Asks whether to remove `id`; nothing while a question is open.
  void requestRemoval(SorvoUUID id);
  const std::optional<SorvoUUID>& removing() const { return removing_; }
  QMessageBox* removalAlert() const { return alert_; }

  SorvoEditor* editor() const { return editor_; }
  SorvoHomeSidebar* sidebar() const { return sidebar_; }
  SorvoDashboard* dashboard() const { return dashboard_; }
  QSplitter* splitter() const { return splitter_; }

 private:
  void renderDetail();

  SorvoModel& model_;
  std::function<void()> openSettings_;
  std::optional<SorvoUUID> removing_;
  QPointer<QMessageBox> alert_;
  QSplitter* splitter_;
  SorvoHomeSidebar* sidebar_;
  SorvoFailureBanner* banner_;
  QStackedWidget* content_;
  QScrollArea* dashboardScroll_;
  SorvoDashboard* dashboard_;
  QPointer<SorvoEditor> editor_;
};
