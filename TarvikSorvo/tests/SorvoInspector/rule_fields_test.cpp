/*
 * Drives the form for one pipeline rule through its real widgets and checks both what the widgets
 * show and what reaches the draft. A test with a form calls make first; until then model and
 * fields are null. From there typing, pasting or a picked row goes from the widget through the
 * binding into the draft, and the draft's change signal makes the form render again. The helpers
 * read back both ends: rule() copies the rule out of the draft, while field() and shown() look at
 * the widgets. Splitting and joining of list text is tested directly, without a form.
 */
#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QTest>
#include <QToolButton>

#include "Editor/editor_fixture.h"
#include "SorvoInspector/rule_fields.h"

namespace {

class RuleFieldsTest : public EditorFixture {
 protected:
  // A form on the only rule of an open draft, shown and active.
  void make(SorvoRule rule, QStringList columns = {}) {
    SorvoPipeline p = filePipeline("fields");
    p.rules = {rule};
    // Set before the form is built, because the binding finds its rule by this id.
    id = rule.id;
    model = open({p});
    fields = std::make_unique<SorvoRuleFields>(SorvoRuleBinding(SorvoDraftBinding(*model, p.id), id), columns);
    fields->show();
    // Qt gives keyboard focus only inside the active window, and the list fields behave
    // differently while focused.
    QApplication::setActiveWindow(fields.get());
    // The inspector redraws its forms on every draft change.
    QObject::connect(model.get(), &SorvoModel::draftChanged, fields.get(), &SorvoRuleFields::render);
  }
  // Returns a copy, so a caller can keep it as a "before" value. at(0) throws on an empty rule
  // list, so a test that removes the rule has to read the draft itself.
  SorvoRule rule() const { return model->draft()->rules.at(0); }
  QLineEdit* field(const char* name) { return child<QLineEdit>(*fields, name); }
  bool shown(const char* name) {
    auto* w = fields->findChild<QWidget*>(name);
    if (!w) return false;
    // A field counts as shown when its whole row is.
    return w->isVisibleTo(fields.get());
  }
  // Focuses first, then sends one key event per character, so the draft is written and the form
  // redrawn after each character, not once at the end.
  void typeInto(const char* name, const QString& text) {
    QLineEdit* f = field(name);
    f->setFocus();
    QTest::keyClicks(f, text);
  }

  std::unique_ptr<SorvoModel> model;
  // Declared after model, so at the end of a test the form is destroyed before the model it is
  // bound to.
  std::unique_ptr<SorvoRuleFields> fields;
  SorvoUUID id;
};

TEST_F(RuleFieldsTest, ListTextSplitsAtCommasAndTrimsOnlySpacesAndTabs) {
  using List = std::vector<std::string>;
  struct Case {
    QString text;
    List items;
  };
  const QString rtl = QString::fromUtf8("\u200Fa\u200F");
  // Empty pieces are dropped before trimming, not after. "a,,b" has nothing between its commas and
  // gives two items, while "a, ,b" has a space there, which survives the drop and is then trimmed
  // to an empty item. Likewise ",,," gives none and " , " gives two empty ones.
  const Case cases[] = {
      {"a, b", {"a", "b"}},
      {"a,,b", {"a", "b"}},
      {"a, ,b", {"a", "", "b"}},
      {"  a  ", {"a"}},
      {"", {}},
      {"a,", {"a"}},
      {",a", {"a"}},
      {",,,", {}},
      {" , ", {"", ""}},
      {"\ta\t,b", {"a", "b"}},
      {QString::fromUtf8("\u00A0a\u2003"), {"a"}},           // other space separators trim too
      {"a\nb, c", {"a\nb", "c"}},                          // line breaks are no horizontal space
      {rtl + ", b", {rtl.toStdString(), "b"}},              // marks are kept
      {QString::fromUtf8("caf\u00E9 , \U0001F600"), {"caf\u00E9", "\U0001F600"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text.toStdString());
    EXPECT_EQ(SorvoRuleFields::splitList(c.text), c.items);
  }
  EXPECT_EQ(SorvoRuleFields::joinList({"a", "b"}), "a, b");
  EXPECT_EQ(SorvoRuleFields::joinList({}), "");
  // An empty item in the middle survives a round trip: it joins to "a, , b", whose middle piece is
  // a space and so splits back to an empty item.
  EXPECT_EQ(SorvoRuleFields::joinList({"a", "", "b"}), "a, , b");

  List stored{"x"};
  // Wraps a list getter and setter as a text binding: get joins, set splits. The trailing comma in
  // "p , q," adds no third item.
  const SorvoTextBinding text = SorvoRuleFields::list({[&] { return stored; }, [&](const List& l) { stored = l; }});
  EXPECT_EQ(text.get(), "x");
  text.set("p , q,");
  EXPECT_EQ(stored, (List{"p", "q"}));
}

TEST_F(RuleFieldsTest, RowsFollowTheOperation) {
  struct Case {
    const char* what;
    SorvoOperation op;
    SorvoAggregate aggregate;
    SorvoComparison comparison;
    // measure stands for two rows, the measure picker and the group-by field, which appear
    // together.
    bool column, output, columns, condition, value, ascending, measure;
  };
  using O = SorvoOperation;
  using A = SorvoAggregate;
  using C = SorvoComparison;
  // The value row needs a comparison with an operand, so the two emptiness checks hide it. A count
  // needs no column, but a sum does.
  const Case cases[] = {
      {"select", O::select, A::count, C::equals, false, false, true, false, false, false, false},
      {"rename", O::rename, A::count, C::equals, true, true, false, false, false, false, false},
      {"trim", O::trim, A::count, C::equals, true, false, false, false, false, false, false},
      {"filter", O::filter, A::count, C::contains, true, false, false, true, true, false, false},
      {"filter is empty", O::filter, A::count, C::isEmpty, true, false, false, true, false, false, false},
      {"filter is not empty", O::filter, A::count, C::isNotEmpty, true, false, false, true, false, false, false},
      {"number", O::number, A::count, C::equals, true, false, false, false, false, false, false},
      {"sort", O::sort, A::count, C::equals, true, false, false, false, false, true, false},
      {"deduplicate", O::deduplicate, A::count, C::equals, false, false, true, false, false, false, false},
      {"aggregate count", O::aggregate, A::count, C::equals, false, true, false, false, false, false, true},
      {"aggregate sum", O::aggregate, A::sum, C::equals, true, true, false, false, false, false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Column, value, output and both lists are filled for every case, so a hidden row is hidden by
    // the operation and not because it is empty.
    SorvoRule r = SorvoRule::make(c.op, "amount", "x", "out", {"a"}, {"g"}, c.comparison, c.aggregate, false);
    make(r);
    EXPECT_EQ(shown("columnField"), c.column);
    EXPECT_EQ(shown("outputField"), c.output);
    EXPECT_EQ(shown("columnsField"), c.columns);
    EXPECT_EQ(shown("conditionPicker"), c.condition);
    EXPECT_EQ(shown("valueField"), c.value);
    EXPECT_EQ(shown("ascendingToggle"), c.ascending);
    EXPECT_EQ(shown("measurePicker"), c.measure);
    EXPECT_EQ(shown("groupByField"), c.measure);
    EXPECT_TRUE(shown("operationPicker"));
    if (c.columns) {
      EXPECT_EQ(field("columnsField")->placeholderText(),
                c.op == O::select ? "name, amount" : "All columns");
    }
  }
}

TEST_F(RuleFieldsTest, ChangingTheOperationKeepsEveryHiddenValue) {
  make(SorvoRule::make(SorvoOperation::filter, "status", "paid", "", {}, {}, SorvoComparison::notEquals,
                       SorvoAggregate::count, false));
  // This pointer is used again after redraws, so render has to update the existing widgets instead
  // of building new ones.
  auto* operation = child<QComboBox>(*fields, "operationPicker");
  EXPECT_EQ(operation->count(), 8);
  EXPECT_EQ(operation->itemText(0), "Choose columns");
  // Emitting activated does not move the box's own current row, so the form must act on the index
  // it is handed. The redraw then brings the box in line with the draft.
  emit operation->activated(operation->findText("Sort"));
  EXPECT_EQ(rule().operation, SorvoOperation::sort);
  EXPECT_EQ(rule().comparison, SorvoComparison::notEquals);
  EXPECT_EQ(rule().value, "paid");
  EXPECT_FALSE(child<QCheckBox>(*fields, "ascendingToggle")->isChecked());
  EXPECT_EQ(field("columnField")->text(), "status");

  emit operation->activated(operation->findText("Summarize"));
  auto* measure = child<QComboBox>(*fields, "measurePicker");
  EXPECT_EQ(measure->currentText(), "Count");
  EXPECT_FALSE(shown("columnField"));
  // The column was hidden under Count, and its text must come back untouched once Sum needs it.
  emit measure->activated(measure->findText("Sum"));
  EXPECT_TRUE(shown("columnField"));
  EXPECT_EQ(field("columnField")->text(), "status");

  emit operation->activated(operation->findText("Filter"));
  auto* condition = child<QComboBox>(*fields, "conditionPicker");
  EXPECT_EQ(condition->currentText(), "is not");
  emit condition->activated(condition->findText("is empty"));
  EXPECT_FALSE(shown("valueField"));
  // Going from an operand-free condition to ">" brings back the value typed for the first filter.
  emit condition->activated(condition->findText(">"));
  EXPECT_TRUE(shown("valueField"));
  EXPECT_EQ(field("valueField")->text(), "paid");
}

TEST_F(RuleFieldsTest, ListFieldsKeepTypedTextWhileFocusedAndShowTheJoinedFormAfter) {
  make(SorvoRule::make(SorvoOperation::select));
  // "a," is stored as one item, whose joined form is "a". A redraw that wrote that back would eat
  // the comma, and the next key would give "ab" instead of "a,b".
  typeInto("columnsField", "a,");
  EXPECT_EQ(field("columnsField")->text(), "a,");
  EXPECT_EQ(rule().columns, (std::vector<std::string>{"a"}));
  QTest::keyClicks(field("columnsField"), "b");
  EXPECT_EQ(field("columnsField")->text(), "a,b");
  EXPECT_EQ(rule().columns, (std::vector<std::string>{"a", "b"}));
  // The text is now "a,b , ", whose last piece is a space, so a third, empty item is stored.
  QTest::keyClicks(field("columnsField"), " , ");
  EXPECT_EQ(rule().columns, (std::vector<std::string>{"a", "b", ""}));
  EXPECT_EQ(field("columnsField")->text(), "a,b , ");

  // Another path changes the rule: the field shows it at once.
  editDraft(*model, [](SorvoPipeline& p) { p.rules[0].columns = {"x", "y"}; });
  EXPECT_EQ(field("columnsField")->text(), "x, y");

  // "x, y," still splits to x and y, so the list does not change; the extra comma goes only when
  // focus leaves.
  QTest::keyClicks(field("columnsField"), ",");
  field("columnsField")->clearFocus();
  QCoreApplication::processEvents();
  EXPECT_EQ(field("columnsField")->text(), "x, y");

  // Group by behaves alike.
  make(SorvoRule::make(SorvoOperation::aggregate));
  EXPECT_EQ(field("groupByField")->placeholderText(), "All rows");
  typeInto("groupByField", "region,");
  EXPECT_EQ(field("groupByField")->text(), "region,");
  EXPECT_EQ(rule().groupBy, (std::vector<std::string>{"region"}));
  field("groupByField")->clearFocus();
  QCoreApplication::processEvents();
  EXPECT_EQ(field("groupByField")->text(), "region");
}

TEST_F(RuleFieldsTest, TheColumnMenuReplacesTheTextAndShowsNamesLiterally) {
  const QStringList names{"&", "<b>bold</b>", "a&b", "plain"};
  make(SorvoRule::make(SorvoOperation::trim), names);
  // Text is there first, so the checks below tell replacing from inserting.
  typeInto("columnField", "typed");
  EXPECT_EQ(rule().column, "typed");
  auto* menuButton = child<QToolButton>(*fields, "columnMenu");
  EXPECT_EQ(menuButton->accessibleName(), "Choose column");
  QMenu* menu = menuButton->menu();
  ASSERT_NE(menu, nullptr);
  ASSERT_EQ(menu->actions().size(), names.size());
  for (qsizetype i = 0; i < names.size(); ++i) {
    // Doubled "&" is Qt's way to show one; nothing is a mnemonic.
    EXPECT_EQ(menu->actions()[i]->text(), QString(names[i]).replace("&", "&&"));
  }
  menu->actions()[1]->trigger();
  EXPECT_EQ(rule().column, "<b>bold</b>");
  EXPECT_EQ(field("columnField")->text(), "<b>bold</b>");
  // The label is "&&" but the rule gets "&", so the action has to carry the raw name rather than
  // its label.
  menu->actions()[0]->trigger();
  EXPECT_EQ(rule().column, "&");

  // Without preview columns there is no menu.
  make(SorvoRule::make(SorvoOperation::trim));
  EXPECT_EQ(fields->findChild<QToolButton*>("columnMenu"), nullptr);
}

TEST_F(RuleFieldsTest, ADisabledFormLeavesEveryControlInert) {
  make(SorvoRule::make(SorvoOperation::select), {"a"});
  fields->setEnabled(false);
  for (QWidget* w : fields->findChildren<QWidget*>()) {
    if (!w->isVisibleTo(fields.get())) continue;
    EXPECT_FALSE(w->isEnabled()) << w->objectName().toStdString();
  }
  EXPECT_FALSE(fields->findChild<QWidget*>("infoButton")->isEnabled());
  const SorvoRule before = rule();
  // The keys are sent straight to the field, so this shows that a disabled field ignores them, not
  // just that it has no focus.
  QTest::keyClicks(field("columnsField"), "x");
  EXPECT_EQ(rule(), before);
}

TEST_F(RuleFieldsTest, AnyTextIsTakenAsTyped) {
  make(SorvoRule::make(SorvoOperation::filter));
  // QLineEdit cuts its text at 32767 characters by default, so this length passes only if the form
  // raises the limit.
  const QString big(100'000, QChar('w'));
  const QString control = QStringLiteral("a\u0001b\u007F\u200F\u202Ec");
  for (const QString& text : {big, control, QStringLiteral("a,b,,c")}) {
    QLineEdit* value = field("valueField");
    value->setFocus();
    // Selecting all makes the paste replace the text of the previous round.
    value->selectAll();
    QApplication::clipboard()->setText(text);
    value->paste();
    EXPECT_EQ(QString::fromStdString(rule().value), text);
    EXPECT_EQ(value->text(), text);
  }
  EXPECT_EQ(rule().value, "a,b,,c");

  make(SorvoRule::make(SorvoOperation::deduplicate));
  QLineEdit* columns = field("columnsField");
  columns->setFocus();
  // The one comma between the two parts gives exactly two items, the first at full length.
  QApplication::clipboard()->setText(big + "," + control);
  columns->paste();
  ASSERT_EQ(rule().columns.size(), 2u);
  EXPECT_EQ(rule().columns[0].size(), 100'000u);
}

TEST_F(RuleFieldsTest, AWriteToARemovedRuleIsDropped) {
  make(SorvoRule::make(SorvoOperation::trim));
  QLineEdit* column = field("columnField");
  column->setFocus();
  // The field stays focused while its rule goes away, so the keys below reach a binding whose id
  // matches no rule.
  editDraft(*model, [](SorvoPipeline& p) { p.rules.clear(); });
  QTest::keyClicks(column, "late");
  EXPECT_TRUE(model->draft()->rules.empty());
}

}  // namespace
