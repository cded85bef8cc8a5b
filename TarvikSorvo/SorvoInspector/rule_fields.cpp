/*
 * Edits one pipeline rule with a form that holds the rows for the different operations at once and
 * shows those the current one uses. The rule itself lives behind rule_: a user's change is written
 * through rule_.edit(), then render() reads the rule back and brings pickers, texts, help and row
 * visibility into line with it. The pickers and the check box listen to signals that only user
 * action fires, so render() can set them without causing another write. List fields pass through
 * joinList() and splitList(). The rows have to exist before the first render(), which touches them
 * without testing for null.
 */
#include "SorvoInspector/rule_fields.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QToolButton>
#include <QVBoxLayout>

#include <limits>

#include "Editor/sorvo_labels.h"
#include "SorvoInspector/info_button_slot.h"
#include "SorvoInspector/inspector_fields.h"
#include "tarvik_ui/accessibility.h"
#include "tarvik_ui/binding.h"
#include "tarvik_ui/buttons.h"
#include "tarvik_ui/plain_text.h"
#include "tarvik_ui/symbols.h"
#include "tarvik_ui/text_style.h"

namespace {

// One info button serves both column lists: it is built with this text, and render() swaps in
// kDeduplicateHelp whenever the operation is not select.
const QString kSelectHelp =
    QStringLiteral("Separate column names with commas. Only these columns remain, in this order.");
const QString kDeduplicateHelp =
    QStringLiteral("Separate column names with commas. Empty compares the whole row; first occurrence is kept.");
const QString kGroupByHelp = QStringLiteral(
    "Optional comma-separated columns. Count counts rows; other measures require numeric conversion and exclude "
    "missing values. The result has one row per group.");

// Spaces and tabs, as the list fields trim them: the space separators of
// Unicode and the character tabulation.
bool isHorizontalSpace(QChar c) { return c == QLatin1Char('\t') || c.category() == QChar::Separator_Space; }

// Moves both ends inwards until they meet a character that is kept, so " amount\t" gives "amount"
// and a piece of nothing but spaces gives an empty string. Line breaks are not trimmed, unlike
// with QString::trimmed(), and spaces inside a name stay.
QString trimHorizontal(QStringView piece) {
  qsizetype start = 0;
  qsizetype end = piece.size();
  while (start < end && isHorizontalSpace(piece[start])) ++start;
  while (end > start && isHorizontalSpace(piece[end - 1])) --end;
  return piece.mid(start, end - start).toString();
}

// The box has no parent yet; the layout it is added to gives it one.
QComboBox* picker(const QString& objectName, const QString& accessibleName) {
  auto* box = new QComboBox;
  box->setObjectName(objectName);
  box->setAccessibleName(accessibleName);
  return box;
}

// A labelled picker: the title beside the pop-up, as the platform's
// default picker shows it.
QWidget* labelledPicker(const QString& title, QComboBox* box) {
  // The row is parentless too, until the constructor adds it to the form.
  auto* row = new QWidget;
  auto* layout = new QHBoxLayout(row);
  layout->setContentsMargins(0, 0, 0, 0);
  auto* label = TarvikPlainText::label(title);
  label->setBuddy(box);
  layout->addWidget(label);
  layout->addWidget(box, 1);
  return row;
}

// Order and repeats count: the same names in another order are a different list.
bool sameItems(const std::vector<std::string>& a, const std::vector<std::string>& b) { return a == b; }

}  // namespace

// Adapts a list of strings to a text binding: reading joins the items, writing splits the text.
// Both functions keep their own copy of `binding`.
SorvoTextBinding SorvoRuleFields::list(SorvoListBinding binding) {
  return {[binding] { return joinList(binding.get()); },
          [binding](const QString& text) { binding.set(splitList(text)); }};
}

QString SorvoRuleFields::joinList(const std::vector<std::string>& items) {
  QStringList texts;
  texts.reserve(static_cast<qsizetype>(items.size()));
  for (const auto& item : items) texts.append(QString::fromStdString(item));
  return texts.join(QStringLiteral(", "));
}

// Turns typed text back into items: "name, amount" gives "name" and "amount", and "a,,b" gives two
// items, because nothing between two commas is dropped. Empty text gives an empty list.
std::vector<std::string> SorvoRuleFields::splitList(const QString& text) {
  std::vector<std::string> items;
  for (const QStringView piece : QStringView(text).split(QLatin1Char(','), Qt::SkipEmptyParts)) {
    items.push_back(trimHorizontal(piece).toStdString());
  }
  return items;
}

// Creates each row once, whatever the operation, in the order shown from top to bottom. The column
// menu is filled here and not by render(), so it keeps the names passed in `columns`.
SorvoRuleFields::SorvoRuleFields(SorvoRuleBinding rule, QStringList columns, QWidget* parent)
    : QWidget(parent), rule_(std::move(rule)), columns_(std::move(columns)) {
  setObjectName(QStringLiteral("ruleFields"));
  auto* form = new QVBoxLayout(this);
  form->setContentsMargins(0, 0, 0, 0);
  form->setSpacing(18);

  operation_ = picker(QStringLiteral("operationPicker"), QStringLiteral("Operation"));
  for (SorvoOperation op : SorvoRuleNames::allOperations) {
    operation_->addItem(SorvoLabels::title(op), static_cast<int>(op));
  }
  // `activated` fires when the user picks an entry, not on setCurrentIndex(), so render() can
  // select an entry without landing here.
  connect(operation_, &QComboBox::activated, this, [this](int index) {
    const auto op = static_cast<SorvoOperation>(operation_->itemData(index).toInt());
    // Only the operation changes. What the other fields stored stays in the rule, even when
    // render() hides their rows, and shows again when the user switches back.
    rule_.edit([op](SorvoRule& r) { r.operation = op; });
    render();
  });
  form->addWidget(labelledPicker(QStringLiteral("Operation"), operation_));

  // Column: the name field and, with preview columns, the menu that
  // replaces whatever was typed.
  auto* columnContent = new QWidget;
  auto* columnLayout = new QHBoxLayout(columnContent);
  columnLayout->setContentsMargins(0, 0, 0, 0);
  columnLayout->setSpacing(6);
  column_ = textField(QStringLiteral("columnField"), QStringLiteral("Name"),
                      [](const SorvoRule& r) { return QString::fromStdString(r.column); },
                      [](SorvoRule& r, const QString& text) { r.column = text.toStdString(); });
  column_->setAccessibleName(QStringLiteral("Column"));
  columnLayout->addWidget(column_, 1);
  // With no known columns there is no menu, and columnMenu_ has to be tested before use, as
  // changeEvent() does.
  if (!columns_.isEmpty()) {
    columnMenu_ = new QToolButton;
    columnMenu_->setObjectName(QStringLiteral("columnMenu"));
    columnMenu_->setAutoRaise(true);
    columnMenu_->setPopupMode(QToolButton::InstantPopup);
    TarvikButtons::setSymbol(columnMenu_, QStringLiteral("chevron.down"), TarvikTextStyle::Tone::secondary);
    // The chevron is the whole label; Qt's own arrow would be a second one.
    columnMenu_->setStyleSheet(QStringLiteral("QToolButton::menu-indicator { image: none; width: 0; }"));
    TarvikAccessibility::setHelp(columnMenu_, QStringLiteral("Choose column"));
    TarvikAccessibility::setLabel(columnMenu_, QStringLiteral("Choose column"));
    auto* menu = new QMenu(columnMenu_);
    menu->setObjectName(QStringLiteral("columnMenuItems"));
    for (const QString& name : columns_) {
      QAction* action = menu->addAction(TarvikPlainText::menuText(name));
      // The menu text is escaped for Qt; the name itself is what is stored.
      action->setData(name);
      // Captures `name` by value: the loop's reference would not be valid when the entry is
      // chosen.
      connect(action, &QAction::triggered, this, [this, name] {
        rule_.edit([&](SorvoRule& r) { r.column = name.toStdString(); });
        // The chosen name replaces whatever was typed, focus or not.
        if (column_->text() != name) column_->setText(name);
        render();
      });
    }
    // setMenu() does not take ownership; the menu is deleted with the button because it was
    // created as its child.
    columnMenu_->setMenu(menu);
    columnLayout->addWidget(columnMenu_);
  }
  columnRow_ = row(QStringLiteral("Column"), {}, columnContent);
  form->addWidget(columnRow_);

  output_ = textField(QStringLiteral("outputField"), QStringLiteral("Name"),
                      [](const SorvoRule& r) { return QString::fromStdString(r.output); },
                      [](SorvoRule& r, const QString& text) { r.output = text.toStdString(); });
  output_->setAccessibleName(QStringLiteral("Output name"));
  outputRow_ = row(QStringLiteral("Output name"), {}, output_);
  form->addWidget(outputRow_);

  columns_field_ = textField(
      QStringLiteral("columnsField"), {}, [](const SorvoRule& r) { return joinList(r.columns); },
      [](SorvoRule& r, const QString& text) { r.columns = splitList(text); });
  columns_field_->setAccessibleName(QStringLiteral("Columns"));
  // columns_field_ has to be set before this call, since row() compares against it to find the
  // info button whose text changes later.
  columnsRow_ = row(QStringLiteral("Columns"), kSelectHelp, columns_field_);
  form->addWidget(columnsRow_);

  comparison_ = picker(QStringLiteral("conditionPicker"), QStringLiteral("Condition"));
  for (SorvoComparison c : SorvoRuleNames::allComparisons) {
    comparison_->addItem(SorvoLabels::title(c), static_cast<int>(c));
  }
  // Rendering after the write matters here, because the value row is hidden for the two
  // comparisons that test emptiness.
  connect(comparison_, &QComboBox::activated, this, [this](int index) {
    const auto c = static_cast<SorvoComparison>(comparison_->itemData(index).toInt());
    rule_.edit([c](SorvoRule& r) { r.comparison = c; });
    render();
  });
  conditionRow_ = labelledPicker(QStringLiteral("Condition"), comparison_);
  form->addWidget(conditionRow_);

  value_ = textField(QStringLiteral("valueField"), QStringLiteral("Value"),
                     [](const SorvoRule& r) { return QString::fromStdString(r.value); },
                     [](SorvoRule& r, const QString& text) { r.value = text.toStdString(); });
  value_->setAccessibleName(QStringLiteral("Value"));
  valueRow_ = row(QStringLiteral("Value"), {}, value_);
  form->addWidget(valueRow_);

  ascending_ = new QCheckBox(QStringLiteral("Ascending"));
  ascending_->setObjectName(QStringLiteral("ascendingToggle"));
  // `clicked` rather than `toggled`: setChecked() in render() would fire `toggled` and write the
  // rule again.
  connect(ascending_, &QCheckBox::clicked, this, [this](bool on) {
    rule_.edit([on](SorvoRule& r) { r.ascending = on; });
    render();
  });
  form->addWidget(ascending_);

  aggregate_ = picker(QStringLiteral("measurePicker"), QStringLiteral("Measure"));
  for (SorvoAggregate a : SorvoRuleNames::allAggregates) {
    aggregate_->addItem(SorvoLabels::title(a), static_cast<int>(a));
  }
  // Choosing count hides the column row, and any other measure brings it back, through the
  // render() below.
  connect(aggregate_, &QComboBox::activated, this, [this](int index) {
    const auto a = static_cast<SorvoAggregate>(aggregate_->itemData(index).toInt());
    rule_.edit([a](SorvoRule& r) { r.aggregate = a; });
    render();
  });
  measureRow_ = labelledPicker(QStringLiteral("Measure"), aggregate_);
  form->addWidget(measureRow_);

  groupBy_ = textField(
      QStringLiteral("groupByField"), QStringLiteral("All rows"), [](const SorvoRule& r) { return joinList(r.groupBy); },
      [](SorvoRule& r, const QString& text) { r.groupBy = splitList(text); });
  groupBy_->setAccessibleName(QStringLiteral("Group by"));
  groupByRow_ = row(QStringLiteral("Group by"), kGroupByHelp, groupBy_);
  form->addWidget(groupByRow_);

  // Comes last: render() uses all the widgets made above, and by now the layout has given them a
  // parent. Calling setVisible(true) on a row without one would open it as a window of its own.
  render();
}

// Makes a line edit tied to one part of the rule: `read` takes the text from a rule, `write` puts
// it into one. The binding is kept in bindings_ so that render() can refresh it.
QLineEdit* SorvoRuleFields::textField(const QString& objectName, const QString& placeholder,
                                      std::function<QString(const SorvoRule&)> read,
                                      std::function<void(SorvoRule&, const QString&)> write) {
  auto* field = new QLineEdit;
  field->setObjectName(objectName);
  field->setPlaceholderText(placeholder);
  // Qt cuts a line edit's text at 32,767 characters by default; a rule's
  // value or column list is kept whole.
  field->setMaxLength(std::numeric_limits<int>::max());
  // Every keystroke is written at once; there is no apply step. The
  // adapter leaves a focused field's text alone and shows the stored value
  // after focus-out.
  const SorvoRuleBinding rule = rule_;
  bindings_.push_back(TarvikBinding::text(
      field,
      [rule, read = std::move(read)] {
        // The rule is looked up again on each read, so a rule that has been removed gives empty
        // text.
        const auto current = rule.get();
        return current ? read(*current) : QString();
      },
      [this, write = std::move(write)](const QString& text) {
        // The lambda borrows `text` and `write` by reference, which relies on edit() running it
        // before it returns.
        rule_.edit([&](SorvoRule& r) { write(r, text); });
        render();
      }));
  return field;
}

// Wraps `content` in a titled field, with an info button after the title when there is help text.
QWidget* SorvoRuleFields::row(const QString& title, const QString& help, QWidget* content) {
  QWidget* info = nullptr;
  if (!help.isEmpty()) {
    info = sorvoInfoButton(title, help, nullptr);
    infoButtons_.push_back(info);
    // Remembers the button of the columns row alone; the group-by help stays the same for every
    // operation.
    if (content == columns_field_) columnsInfo_ = info;
  }
  return SorvoInspectorFields::field(title, info, content);
}

// Brings the form into line with the stored rule. It runs after each edit made here and may be
// repeated at will, as pickers, list fields and the check box are touched only where they differ.
void SorvoRuleFields::render() {
  const auto found = rule_.get();
  if (!found) return;  // the rule is gone; the inspector is about to close
  const SorvoRule& r = *found;
  const SorvoOperation op = r.operation;

  auto choose = [](QComboBox* box, int value) {
    // Entries are found by the enum value stored as item data, not by position. A value without an
    // entry gives -1, which leaves the picker with no selection.
    const int index = box->findData(value);
    if (box->currentIndex() != index) box->setCurrentIndex(index);
  };
  choose(operation_, static_cast<int>(op));
  choose(comparison_, static_cast<int>(r.comparison));
  choose(aggregate_, static_cast<int>(r.aggregate));

  // Goes before showList, which then handles the list fields that the binding left alone because
  // they have the focus.
  for (TarvikBinding* binding : bindings_) binding->refresh();
  // A list field being typed in keeps its text while it still reads as the
  // stored list; when the rule changed by another path it shows the joined
  // form at once, focus or not.
  auto showList = [](QLineEdit* field, const std::vector<std::string>& stored) {
    // Typed "name,amount" splits into the stored "name" and "amount", so the field is not
    // rewritten to "name, amount" under the cursor.
    if (sameItems(splitList(field->text()), stored)) return;
    const QString text = joinList(stored);
    if (field->text() != text) field->setText(text);
  };
  const bool select = op == SorvoOperation::select;
  // An empty list means different things in the two operations sharing this field: select gets an
  // example, while deduplicate compares the whole row.
  columns_field_->setPlaceholderText(select ? QStringLiteral("name, amount") : QStringLiteral("All columns"));
  if (columnsInfo_) sorvoSetInfoText(columnsInfo_, select ? kSelectHelp : kDeduplicateHelp);
  showList(columns_field_, r.columns);
  showList(groupBy_, r.groupBy);
  if (ascending_->isChecked() != r.ascending) ascending_->setChecked(r.ascending);

  const bool usesColumns = op == SorvoOperation::select || op == SorvoOperation::deduplicate;
  const bool aggregate = op == SorvoOperation::aggregate;
  const bool filter = op == SorvoOperation::filter;
  // Counting rows needs no column, so an aggregate rule with count shows output name, measure and
  // group by, while one with another measure shows the column as well. A rename shows column and
  // output name, a sort column and direction.
  columnRow_->setVisible(!usesColumns && !(aggregate && r.aggregate == SorvoAggregate::count));
  outputRow_->setVisible(op == SorvoOperation::rename || aggregate);
  columnsRow_->setVisible(usesColumns);
  conditionRow_->setVisible(filter);
  // A filter shows column and condition; the value joins them unless the comparison only asks
  // whether a cell is empty.
  valueRow_->setVisible(filter && r.comparison != SorvoComparison::isEmpty &&
                        r.comparison != SorvoComparison::isNotEmpty);
  ascending_->setVisible(op == SorvoOperation::sort);
  measureRow_->setVisible(aggregate);
  groupByRow_->setVisible(aggregate);
}

// Qt also sends EnabledChange when a parent is disabled, so this works when the inspector disables
// the form from outside.
void SorvoRuleFields::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  // A disabled form leaves nothing to open: Qt keeps a disabled tool
  // button's menu shut, and the info buttons follow their parent.
  if (event->type() == QEvent::EnabledChange && columnMenu_ && columnMenu_->menu() && !isEnabled()) {
    // Disabling the form does not by itself close a menu that is already open, and its entries
    // could still write to the rule.
    columnMenu_->menu()->close();
  }
}
