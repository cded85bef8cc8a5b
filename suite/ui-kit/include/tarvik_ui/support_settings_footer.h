#pragma once

#include <QUrl>
#include <QWidget>

#include <functional>
#include <optional>

class QCheckBox;
class QFrame;
class QLabel;
class QScrollArea;
class QToolButton;
class TarvikSignals;

// The last section of a settings window: the two feedback buttons, the
// usage-statistics and approximate-city switches, and an information
// button with a popover on what is collected. `front` must outlive it.
class SupportSettingsFooter : public QWidget {
  Q_OBJECT
 public:
  explicit SupportSettingsFooter(TarvikSignals& front, QWidget* parent = nullptr);

  // The privacy page to link to: the build's "TarvikPrivacyURL" when it is
  // an https address with a host; empty (no link shown) otherwise.
  static QUrl privacyAddress(const QString& text);

  static constexpr int kPrivacyDetailsWidth = 330;

  // The popover, made on first use: 330 wide and as tall as its wrapped
  // paragraphs need at that width, or as the screen allows (it scrolls
  // then); placed below the information button, inside the screen.
  QFrame* privacyDetails() const { return privacyDetails_; }
  void showPrivacyDetails();
  // Where the popover reads the screen's available height (none: no
  // screen); the information button's screen unless tests inject one.
  void setAvailableScreenHeight(std::function<std::optional<int>()> source);

 private:
  void render();

  TarvikSignals& front_;
  QCheckBox* usage_;
  QCheckBox* city_;
  QToolButton* info_;
  QFrame* privacyDetails_ = nullptr;
  QScrollArea* privacyScroll_ = nullptr;
  std::function<std::optional<int>()> availableScreenHeight_;

  std::optional<int> availableHeight() const;
};
