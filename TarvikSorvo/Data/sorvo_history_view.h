#pragma once

#include <QUrl>
#include <QWidget>

#include <functional>
#include <string>
#include <vector>

#include "sorvo/pipeline.h"

class QScrollArea;
class QStackedWidget;
class QVBoxLayout;

// Opens a folder in the file manager; the answer is ignored.
using SorvoFolderOpener = std::function<bool(const QUrl&)>;

// The History tab: one card per run in list order (newest first), or "No
// runs yet". A card shows the status symbol and word, the start time, the
// row counts and size of a success, the error of a run that has one, and,
// whenever the run has a result path, a folder button that shows it in the
// file manager. Every text is plain. Main thread only.
class SorvoHistoryView : public QWidget {
  Q_OBJECT

 public:
  explicit SorvoHistoryView(std::vector<SorvoRun> history, QWidget* parent = nullptr);

  // Rebuilds the cards when the runs differ from the shown ones.
  void setHistory(std::vector<SorvoRun> history);
  // Replaces how a folder is opened (the desktop's default otherwise).
  void setFolderOpener(SorvoFolderOpener opener) { opener_ = std::move(opener); }

  // The one action: opens `path` through `opener` only when it names an
  // existing folder by an absolute path. The path comes from the saved
  // library, and the desktop opens any other file with its default
  // handler, which for a script or a launcher means running it; anything
  // but a folder is left alone. True when the opener was asked.
  static bool showResult(const std::string& path, const SorvoFolderOpener& opener);

  // The longest error text a card shows; longer ones end in "…". Errors
  // are single sentences; only a damaged library holds more, and wrapping
  // megabytes of text would stall the window.
  static constexpr int kErrorCharacters = 10'000;

 private:
  void render();
  QWidget* card(const SorvoRun& run);

  std::vector<SorvoRun> history_;
  SorvoFolderOpener opener_;
  QStackedWidget* stack_;
  QWidget* empty_;
  QScrollArea* scroll_;
  QWidget* list_ = nullptr;
};
