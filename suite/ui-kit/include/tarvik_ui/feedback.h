#pragma once

#include <QString>
#include <QWidget>

#include "tarvik/app_signal_context.h"
#include "tarvik/info_dictionary.h"

class QAbstractButton;
class QLabel;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class TarvikSignals;

// The two feedback commands, "Send feedback…" and "Report a bug…", added
// after the existing items of the application's Help menu; each opens the
// feedback window of `front` (which must outlive the menu).
void addFeedbackMenuItems(QMenu* helpMenu, TarvikSignals& front);

// The same two commands as buttons, for the settings footer.
class FeedbackMenuItems : public QWidget {
  Q_OBJECT
 public:
  explicit FeedbackMenuItems(TarvikSignals& front, QWidget* parent = nullptr);
};

// The feedback form: report type, message (at most 2,000 UTF-16 units),
// the application details that go with it, Copy report and Send report.
// The message lives only in this form's memory. `front` must outlive it.
class BetaSupportView : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kLimit = 2000;

  BetaSupportView(const QString& appName, TarvikSignals& front, QWidget* parent = nullptr);

  QString message() const;
  bool sending() const { return sending_; }
  const QString& result() const { return result_; }
  // Whether Send report may be pressed now.
  bool canSend() const;

  void copyReport();
  void sendReport();
  // Empties the result line; the feedback window does this each time it is
  // opened for a kind, so an outcome of an earlier report never shows as
  // this one's. The message is kept.
  void clearResult();

 private:
  void render();
  // Scrolls the window's scroll view so the result line is seen, once the
  // layout has placed it.
  void keepResultInView();

  TarvikSignals& front_;
  bool sending_ = false;
  QString result_;
  QAbstractButton* feedbackType_;
  QAbstractButton* bugType_;
  QLabel* prompt_;
  QPlainTextEdit* editor_;
  QLabel* counter_;
  QPushButton* copyButton_;
  QPushButton* sendButton_;
  QLabel* notConfigured_;
  QLabel* resultLabel_;
};

// A plain-text form of the application details.
namespace BetaSupportInformation {
// "App: ", "Version: ", "Build: " (each value "Unavailable" when the table
// has none), "Linux: " and "App architecture: ", one per line, no final
// line break.
QString text(const QString& appName, const InfoDictionary& info, const AppSignalContext& context);
}  // namespace BetaSupportInformation
