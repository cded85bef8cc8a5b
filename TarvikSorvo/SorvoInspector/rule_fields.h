#pragma once

#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <string>
#include <vector>

#include "SorvoInspector/inspector_context.h"
#include "sorvo_draft_binding.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QToolButton;
class TarvikBinding;

// A list of texts read and written through two functions.
struct SorvoListBinding {
  std::function<std::vector<std::string>()> get;
  std::function<void(const std::vector<std::string>&)> set;
};

// The form that edits one rule: the operation picker and the fields that
// operation uses, written straight into the rule on every change. A hidden
// field keeps its value (changing the operation changes only the
// operation). The rule is looked up by id on every read and write, so a
// write to a rule removed meanwhile is dropped. Main thread only.
class SorvoRuleFields : public QWidget {
  Q_OBJECT

 public:
  // `columns` are the names the column menu offers, in order (none: no menu).
  SorvoRuleFields(SorvoRuleBinding rule, QStringList columns, QWidget* parent = nullptr);

  // The comma-list fields' binding: reads the list joined with ", "; writes
  // the text split at every ",", empty pieces dropped before trimming, each
  // piece trimmed of spaces and tabs and kept even when that leaves it
  // empty.
  static SorvoTextBinding list(SorvoListBinding binding);
  static QString joinList(const std::vector<std::string>& items);
  static std::vector<std::string> splitList(const QString& text);

  // Shows the bound rule. A comma-list field that has focus keeps its typed
  // text while that text still means the stored list (so "a," stays "a,"
  // and "a,b" can be typed); it shows the joined form after focus-out or
  // when the rule changed elsewhere.
  void render();

 protected:
  void changeEvent(QEvent* event) override;

 private:
  QWidget* row(const QString& title, const QString& help, QWidget* content);
  QLineEdit* textField(const QString& objectName, const QString& placeholder,
                       std::function<QString(const SorvoRule&)> read,
                       std::function<void(SorvoRule&, const QString&)> write);

  SorvoRuleBinding rule_;
  QStringList columns_;
  QComboBox* operation_;
  QWidget* columnRow_;
  QLineEdit* column_;
  QToolButton* columnMenu_ = nullptr;
  QWidget* outputRow_;
  QLineEdit* output_;
  QWidget* columnsRow_;
  QWidget* columnsInfo_ = nullptr;
  QLineEdit* columns_field_;
  QWidget* conditionRow_;
  QComboBox* comparison_;
  QWidget* valueRow_;
  QLineEdit* value_;
  QCheckBox* ascending_;
  QWidget* measureRow_;
  QComboBox* aggregate_;
  QWidget* groupByRow_;
  QLineEdit* groupBy_;
  std::vector<QWidget*> infoButtons_;
  std::vector<TarvikBinding*> bindings_;
};
