#include "Settings/sorvo_settings.h"

#include <QEvent>
#include <QIcon>
#include <QScrollArea>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

#include "Settings/settings_ai_tab.h"
#include "Settings/settings_general_tab.h"
#include "Settings/window_placement.h"
#include "sorvo_ai_settings.h"
#include "tarvik_ui/appearance.h"
#include "tarvik_ui/control_accent_tint.h"
#include "tarvik_ui/plain_text.h"
#include "tarvik_ui/symbols.h"
#include "tarvik_ui/text_style.h"
#include "tarvik_ui/window_chrome.h"

namespace {

// A tab's form: scrolls when the window is too short for it, and leaves its
// background unpainted so the window canvas shows through.
QScrollArea* tabPage(QWidget* content) {
  auto* scroll = new QScrollArea;
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidgetResizable(true);
  scroll->viewport()->setAutoFillBackground(false);
  content->setAutoFillBackground(false);
  scroll->setWidget(content);
  return scroll;
}

}  // namespace

SorvoSettings::SorvoSettings(SorvoSettingsTab tab, AppUpdates* updates, bool updateBusy, TarvikDefaults& defaults,
                             std::filesystem::path libraryFolder, QWidget* parent)
    : QWidget(parent, Qt::Window),
      defaults_(defaults),
      updateBusy_(updateBusy),
      libraryFolder_(std::move(libraryFolder)),
      appearance_(new DefaultsAppearanceSetting(defaults, this)) {
  setObjectName(QStringLiteral("sorvoSettingsWindow"));
  setWindowTitle(QStringLiteral("Settings"));
  setFixedSize(650, 650);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(12, 12, 12, 12);
  tabs_ = new QTabWidget(this);
  tabs_->setObjectName(QStringLiteral("settingsTabs"));
  tabs_->setDocumentMode(true);  // no pane frame over the canvas
  aiTab_ = new SorvoSettingsAITab(defaults_);
  generalTab_ = new SorvoSettingsGeneralTab(*appearance_, updates, updateBusy_, libraryFolder_);
  tabs_->addTab(tabPage(aiTab_), TarvikPlainText::mnemonicFree(QStringLiteral("AI")));
  tabs_->addTab(tabPage(generalTab_), TarvikPlainText::mnemonicFree(QStringLiteral("General")));
  drawTabIcons();
  layout->addWidget(tabs_);
  setTab(tab);

  // Another view (the AI side panel) may write the same keys while the
  // window is open. The observer may run on another thread: the refresh
  // is queued to the tab and dropped once it is gone.
  // The observer is removed before the tab is destroyed.
  observer_ = defaults_.addObserver([tab = aiTab_](const std::string& key) {
    for (const auto& field : kSorvoAIFields) {
      if (field.key == key) {
        QMetaObject::invokeMethod(tab, &SorvoSettingsAITab::refreshFields, Qt::QueuedConnection);
        return;
      }
    }
  });

  tarvikWindowCanvas(this);
  tarvikControlAccentTint(this);
}

SorvoSettings::~SorvoSettings() { defaults_.removeObserver(observer_); }

SorvoSettingsTab SorvoSettings::tab() const {
  return tabs_->currentIndex() == 1 ? SorvoSettingsTab::general : SorvoSettingsTab::ai;
}

void SorvoSettings::setTab(SorvoSettingsTab tab) { tabs_->setCurrentIndex(tab == SorvoSettingsTab::general ? 1 : 0); }

void SorvoSettings::present(QWidget* mainWindow) {
  if (mainWindow == nullptr && parentWidget() != nullptr) mainWindow = parentWidget()->window();
  if (!placed_) {
    // A child window would otherwise open where the window system puts
    // it, which for a parented window can be partly off screen.
    SorvoWindowPlacement::centreOnScreenOf(this, mainWindow);
    placed_ = true;
  }
  if (isMinimized()) showNormal();
  show();
  raise();
  activateWindow();
  SorvoWindowPlacement::keepOnScreen(this);
}

void SorvoSettings::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // The window manager's frame is known only once it has been mapped.
  QTimer::singleShot(0, this, [this] {
    if (isVisible()) SorvoWindowPlacement::keepOnScreen(this);
  });
}

void SorvoSettings::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  if (event->type() == QEvent::ActivationChange && isActiveWindow()) aiTab_->checkTools();
  if (event->type() == QEvent::PaletteChange) drawTabIcons();
}

// Tinted for the current appearance, so drawn again when it changes.
void SorvoSettings::drawTabIcons() {
  const QColor tint = TarvikTextStyle::foreground(TarvikTextStyle::Tone::primary);
  tabs_->setTabIcon(0, TarvikSymbols::icon(QStringLiteral("sparkles"), tint));
  tabs_->setTabIcon(1, TarvikSymbols::icon(QStringLiteral("gearshape"), tint));
}

void SorvoSettings::showLibraryFolder() { generalTab_->showLibraryFolder(); }

void SorvoSettings::setFolderOpener(SorvoLibraryFolder::Opener opener) {
  generalTab_->setFolderOpener(std::move(opener));
}
