#pragma once

#include <functional>
#include <optional>

#include <QString>
#include <QWidget>

#include "tarvik_ui/app_theme.h"

class QLabel;
class QPushButton;
class TarvikBusyIndicator;

// The first-run screen of the suite's speech products, which share one
// on-device speech model, Parakeet: it welcomes the user, says whether the
// model is already here and offers to download it, to continue, or to set
// transcription up later. It holds no state of its own: the host passes in
// what to show and the two actions, and does the download itself; to show a
// new state the host builds the view again. Main thread only.
class ParakeetOnboarding : public QWidget {
  Q_OBJECT

 public:
  // `product` is the product's short name in the welcome title; `message`
  // the progress text while `busy` (may be empty); `error` the last download
  // failure. `canvas` is the background, `accent` the large symbol's
  // colour, `controlAccent` the tint of the controls; each follows the
  // appearance. `install` runs from the download button, `continueAction`
  // from "Continue" and "Set up later".
  ParakeetOnboarding(QString product, bool installed, bool busy, QString message, std::optional<QString> error,
                     AppTheme::ThemeColor canvas, AppTheme::ThemeColor accent, AppTheme::ThemeColor controlAccent,
                     std::function<void()> install, std::function<void()> continueAction, QWidget* parent = nullptr);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  void build();
  // Applies the colours of the current appearance.
  void render();

  const QString product_;
  const bool installed_;
  const bool busy_;
  const QString message_;
  const std::optional<QString> error_;
  const AppTheme::ThemeColor canvas_;
  const AppTheme::ThemeColor accent_;
  const AppTheme::ThemeColor controlAccent_;
  const std::function<void()> install_;
  const std::function<void()> continueAction_;

  QLabel* symbol_ = nullptr;
  QLabel* error_label_ = nullptr;
  QPushButton* primary_ = nullptr;
};
