#pragma once

#include <QUrl>
#include <QWidget>

class QCheckBox;
class QFrame;
class QLabel;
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

  // The popover, made on first use.
  QFrame* privacyDetails() const { return privacyDetails_; }
  void showPrivacyDetails();

 private:
  void render();

  TarvikSignals& front_;
  QCheckBox* usage_;
  QCheckBox* city_;
  QToolButton* info_;
  QFrame* privacyDetails_ = nullptr;
};
