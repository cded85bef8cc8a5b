#include "sorvo_home.h"

#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QSplitter>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "Editor/sorvo_editor.h"
#include "Home/failure_banner.h"
#include "Home/home_filter.h"
#include "Home/home_sidebar.h"
#include "Home/pipeline_dashboard.h"
#include "Home/removal_alert.h"
#include "sorvo_draft_binding.h"
#include "sorvo_model.h"
#include "tarvik_ui/window_chrome.h"

namespace {

// The one-pixel handle is the divider between the two columns, painted in
// the palette's mid tone. Not a style sheet: every widget under one keeps
// the palette it was polished with, so the whole home would stay in the
// old appearance after a switch.
class DividerHandle : public QSplitterHandle {
 public:
  using QSplitterHandle::QSplitterHandle;

 protected:
  void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), palette().color(QPalette::Mid)); }
};

class DividedSplitter : public QSplitter {
 public:
  using QSplitter::QSplitter;

 protected:
  QSplitterHandle* createHandle() override { return new DividerHandle(orientation(), this); }
};

}  // namespace

SorvoHome::SorvoHome(SorvoModel& model, QWidget* parent) : QWidget(parent), model_(model) {
  setObjectName(QStringLiteral("home"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);

  splitter_ = new DividedSplitter(Qt::Horizontal);
  splitter_->setObjectName(QStringLiteral("homeSplitter"));
  splitter_->setChildrenCollapsible(false);
  splitter_->setHandleWidth(1);
  layout->addWidget(splitter_);

  sidebar_ = new SorvoHomeSidebar(model_);
  sidebar_->setMinimumWidth(220);
  sidebar_->setMaximumWidth(280);
  connect(sidebar_, &SorvoHomeSidebar::removeRequested, this, &SorvoHome::requestRemoval);
  splitter_->addWidget(sidebar_);

  auto* detail = new QWidget;
  detail->setObjectName(QStringLiteral("homeDetail"));
  auto* column = new QVBoxLayout(detail);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  banner_ = new SorvoFailureBanner(model_);
  column->addWidget(banner_);
  content_ = new QStackedWidget;
  column->addWidget(content_, 1);

  dashboardScroll_ = new QScrollArea;
  dashboardScroll_->setObjectName(QStringLiteral("dashboardScroll"));
  dashboardScroll_->setWidgetResizable(true);
  dashboardScroll_->setFrameShape(QFrame::NoFrame);
  dashboardScroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  dashboardScroll_->viewport()->setAutoFillBackground(false);
  dashboard_ = new SorvoDashboard(model_);
  dashboard_->setAutoFillBackground(false);
  connect(dashboard_, &SorvoDashboard::removeRequested, this, &SorvoHome::requestRemoval);
  dashboardScroll_->setWidget(dashboard_);
  content_->addWidget(dashboardScroll_);

  splitter_->addWidget(detail);
  splitter_->setStretchFactor(0, 0);
  splitter_->setStretchFactor(1, 1);
  splitter_->setSizes({240, 1000});

  tarvikWindowCanvas(this);
  connect(&model_, &SorvoModel::draftChanged, this, &SorvoHome::renderDetail);
  renderDetail();
}

SorvoHome::~SorvoHome() = default;

void SorvoHome::setOpenSettings(std::function<void()> action) {
  openSettings_ = std::move(action);
  sidebar_->setOpenSettings(openSettings_);
  if (editor_) editor_->setOpenSettings(openSettings_);
}

std::vector<const SorvoPipeline*> SorvoHome::filtered() const {
  return sorvoFiltered(model_.library(), model_.search().toStdString());
}

void SorvoHome::requestRemoval(SorvoUUID id) {
  if (alert_) return;
  removing_ = id;
  alert_ = sorvoRemovalAlert(this);
  QPushButton* remove = alert_->findChild<QPushButton*>(QStringLiteral("confirmRemovalButton"));
  connect(alert_, &QMessageBox::buttonClicked, this, [this, remove](QAbstractButton* button) {
    // The model refuses a pipeline that started running meanwhile, and
    // does nothing in read-only mode.
    if (button == remove && removing_) model_.remove(*removing_);
    removing_.reset();
  });
  // Escape, the window's close button and Cancel all end here.
  connect(alert_, &QMessageBox::finished, this, [this] {
    removing_.reset();
    if (alert_) alert_->deleteLater();
  });
  alert_->open();
}

void SorvoHome::renderDetail() {
  const auto& draft = model_.draft();
  if (editor_ && (!draft || editor_->pipe().id() != draft->id)) {
    // The editor may be the one whose action changed the draft; it goes
    // once that action has returned.
    editor_->hide();
    content_->removeWidget(editor_);
    editor_->deleteLater();
    editor_ = nullptr;
  }
  if (draft && !editor_) {
    editor_ = new SorvoEditor(model_, SorvoDraftBinding(model_, draft->id));
    if (openSettings_) editor_->setOpenSettings(openSettings_);
    content_->addWidget(editor_);
  }
  content_->setCurrentWidget(editor_ ? static_cast<QWidget*>(editor_) : dashboardScroll_);
}
