/*
 * Shows the "Startup" settings section: a switch, a caption, a progress row and an error line. The
 * controller holds the state and render() copies it into the widgets, so a click goes to the
 * controller first and the switch then shows whatever the controller reports. The state is read
 * again whenever the section is shown or the application becomes active.
 */
#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>

#include "launch_at_login_controller.h"
#include "tarvik_ui/app_theme.h"
#include "tarvik_ui/launch_at_login.h"
#include "tarvik_ui/window_chrome.h"

namespace {

QLabel* captionLabel(QWidget* parent, const char* name) {
  auto* label = new QLabel(parent);
  label->setObjectName(QLatin1String(name));
  // Plain text shows characters such as "<" as written; with automatic detection a message could
  // be taken for markup.
  label->setTextFormat(Qt::PlainText);
  label->setWordWrap(true);
  QFont font = label->font();
  font.setPointSizeF(font.pointSizeF() * 0.85);
  label->setFont(font);
  return label;
}

}  // namespace

LaunchAtLoginSettings::LaunchAtLoginSettings(const QString& detail, const LaunchAtLoginEnvironment& environment,
                                             QWidget* parent)
    : QWidget(parent), detail_(detail), controller_(new LaunchAtLoginController(environment, this)) {
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  auto* section = new QGroupBox(QStringLiteral("Startup"), this);
  outer->addWidget(section);
  auto* layout = new QVBoxLayout(section);

  toggle_ = new QCheckBox(QStringLiteral("Launch at login"), section);
  toggle_->setObjectName(QStringLiteral("launchAtLoginToggle"));
  toggle_->setAccessibleDescription(QStringLiteral("Open this app automatically when you log in to your computer"));
  tarvikControlFocus(toggle_);
  layout->addWidget(toggle_);

  caption_ = captionLabel(section, "launchAtLoginCaption");
  caption_->setForegroundRole(QPalette::PlaceholderText);
  layout->addWidget(caption_);

  progress_ = new QWidget(section);
  progress_->setObjectName(QStringLiteral("launchAtLoginProgress"));
  auto* progressRow = new QHBoxLayout(progress_);
  progressRow->setContentsMargins(0, 0, 0, 0);
  auto* spinner = new QProgressBar(progress_);
  // A range of 0 to 0 makes Qt draw a moving busy bar, as there is no percentage to show.
  spinner->setRange(0, 0);
  spinner->setMaximumWidth(60);
  spinner->setTextVisible(false);
  progressRow->addWidget(spinner);
  progressRow->addWidget(captionLabel(progress_, "launchAtLoginProgressText"));
  // The label went straight into the layout without a variable, so it is looked up here. This
  // relies on it being the only QLabel under progress_.
  progress_->findChild<QLabel*>()->setText(QStringLiteral("Updating startup preference…"));
  progressRow->addStretch(1);
  layout->addWidget(progress_);

  error_ = captionLabel(section, "launchAtLoginError");
  error_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  QPalette red = error_->palette();
  red.setColor(QPalette::WindowText, QColor(0xD7, 0x26, 0x1E));
  error_->setPalette(red);
  layout->addWidget(error_);

  // clicked is not emitted by setChecked(), so render() cannot start another change through this
  // connection.
  connect(toggle_, &QCheckBox::clicked, this, [this](bool on) {
    controller_->setEnabled(on);
    render();  // an ignored change puts the switch back
  });
  connect(controller_, &LaunchAtLoginController::changed, this, &LaunchAtLoginSettings::render);
  // The entry may be changed outside the application while it is in the background, so coming back
  // to it re-reads the state.
  connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
    if (state == Qt::ApplicationActive) controller_->refresh();
  });
  render();
}

void LaunchAtLoginSettings::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  controller_->refresh();
}

void LaunchAtLoginSettings::render() {
  const QString& reason = controller_->unavailableReason();
  {
    const QSignalBlocker block(toggle_);
    toggle_->setChecked(controller_->isRegistered());
  }
  toggle_->setEnabled(reason.isEmpty() && !controller_->isUpdating());
  caption_->setText(reason.isEmpty() ? detail_ : reason);
  progress_->setVisible(controller_->isUpdating());
  error_->setText(controller_->errorMessage());
  error_->setVisible(!controller_->errorMessage().isEmpty());
}
