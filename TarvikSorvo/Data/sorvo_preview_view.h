#pragma once

#include <QLocale>
#include <QString>
#include <QWidget>

#include <memory>

#include "sorvo/executor.h"

class QLabel;
class QVBoxLayout;
class SorvoPreviewGrid;
class TarvikDisclosureGroup;
class TarvikSegmentedControl;

// The Data tab's content: a header saying whether the preview still
// matches the definition with the Result / Source switch, the shown
// table's size, a grid of at most 50 rows and, when the preview computed
// statistics, a collapsible overview of the result's columns. It only
// shows: it calls no model operation and changes nothing outside its own
// switch. Every name and value is shown as plain text. Main thread only.
class SorvoPreviewView : public QWidget {
  Q_OBJECT

 public:
  // `preview` is shared, never copied; the view starts on the result.
  SorvoPreviewView(std::shared_ptr<const SorvoPreview> preview, bool valid, QWidget* parent = nullptr);

  // A newer preview or validity keeps the switch where it is.
  void setPreview(std::shared_ptr<const SorvoPreview> preview);
  void setValid(bool valid);
  bool showInput() const { return showInput_; }
  void setShowInput(bool input);

  SorvoPreviewGrid* grid() const { return grid_; }

  // A number text shortened to at most 8 significant digits in the user's
  // locale, never in exponent form; any other text unchanged. (The name
  // `short` is a C++ keyword.)
  static QString shortText(const QString& text);

 protected:
  void changeEvent(QEvent* event) override;

 private:
  void render();
  void renderHeader();
  void renderTable();
  void renderStatistics();
  QWidget* buildStatistics() const;

  std::shared_ptr<const SorvoPreview> preview_;
  bool valid_ = true;
  bool showInput_ = false;

  QWidget* body_;
  QLabel* stateSymbol_;
  QLabel* stateText_;
  TarvikSegmentedControl* picker_;
  QLabel* caption_;
  QLabel* shownNote_;
  SorvoPreviewGrid* grid_;
  TarvikDisclosureGroup* statistics_;
  QVBoxLayout* column_;
  // The statistics rows are built on first opening, for the preview they
  // were built for.
  std::shared_ptr<const SorvoPreview> statisticsFor_;
};
