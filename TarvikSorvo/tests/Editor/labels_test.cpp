/*
 * Pins the texts and symbol names shown for rules, sources, formats and enumerations, and checks
 * that stages work as hash keys. The label tests are tables: each row holds an input and the exact
 * string expected, and a scoped trace names the failing row. The stage test builds separate but
 * equal stages, since equality and both hash functions have to agree for lookups to work.
 */
#include <gtest/gtest.h>

#include <QHash>
#include <QSet>

#include <string>
#include <unordered_set>
#include <vector>

#include "Editor/sorvo_labels.h"
#include "Editor/sorvo_stage.h"

namespace {

// Fills in every argument after the operation, so a row names only what matters to it. To reach a
// late argument such as the comparison, the row passes empty braces for those before it.
SorvoRule rule(SorvoOperation op, std::string column = {}, std::string value = {}, std::string output = {},
               std::vector<std::string> columns = {}, std::vector<std::string> groupBy = {},
               SorvoComparison comparison = SorvoComparison::equals, SorvoAggregate aggregate = SorvoAggregate::count,
               bool ascending = true) {
  return SorvoRule::make(op, std::move(column), std::move(value), std::move(output), std::move(columns),
                         std::move(groupBy), comparison, aggregate, ascending);
}

// Covers three kinds of detail: a prompt when the needed column is missing, a list of names, and a
// phrase built from several fields. Some rows set fields that the operation must ignore, such as
// the single column of a select.
TEST(SorvoLabels, CanvasDetailOfEveryOperation) {
  using Op = SorvoOperation;
  using Cmp = SorvoComparison;
  using Agg = SorvoAggregate;
  struct Case {
    const char* what;
    // The member hides the helper function of the same name inside this struct; the table rows
    // below still call the function.
    SorvoRule rule;
    QString detail;
  };
  // Missing parts are handled per operation. A rename without an output keeps its arrow and
  // trailing space, a filter without a value ends after "is", and a sum without a column reads
  // "Sum ", while a filter or sort without a column falls back to a prompt. Values are not hidden
  // when the comparison has no use for them, hence "is empty x".
  const Case cases[] = {
      {"select none", rule(Op::select, "ignored"), "Choose columns"},
      {"select two", rule(Op::select, {}, {}, {}, {"a", "b"}), "a, b"},
      {"dedupe none", rule(Op::deduplicate), "All columns"},
      {"dedupe two", rule(Op::deduplicate, {}, {}, {}, {"a", "b"}), "a, b"},
      {"rename", rule(Op::rename, "qty", {}, "quantity"), QStringLiteral("qty \u2192 quantity")},
      {"rename empty output", rule(Op::rename, "qty"), QStringLiteral("qty \u2192 ")},
      {"rename no column", rule(Op::rename, {}, {}, "x"), "Choose column"},
      {"filter equals", rule(Op::filter, "status", "paid"), QStringLiteral("status \u00B7 is paid")},
      {"filter isEmpty leftover", rule(Op::filter, "status", "x", {}, {}, {}, Cmp::isEmpty),
       QStringLiteral("status \u00B7 is empty x")},
      {"filter no value", rule(Op::filter, "status"), QStringLiteral("status \u00B7 is")},
      {"filter greater", rule(Op::filter, "n", "5", {}, {}, {}, Cmp::greaterThan), QStringLiteral("n \u00B7 > 5")},
      {"filter no column", rule(Op::filter, {}, "5"), "Set condition"},
      {"sort down", rule(Op::sort, "amount", "v", {}, {}, {}, Cmp::equals, Agg::count, false),
       QStringLiteral("amount \u2193")},
      {"sort up", rule(Op::sort, "amount"), QStringLiteral("amount \u2191")},
      {"sort no column", rule(Op::sort), "Choose column"},
      {"count by", rule(Op::aggregate, "ignored", {}, {}, {}, {"region", "year"}), "Count rows by region, year"},
      {"sum", rule(Op::aggregate, "amount", {}, {}, {}, {}, Cmp::equals, Agg::sum), "Sum amount"},
      {"sum empty column", rule(Op::aggregate, {}, {}, {}, {}, {}, Cmp::equals, Agg::sum), "Sum "},
      {"average by", rule(Op::aggregate, "p", {}, {}, {}, {"g"}, Cmp::equals, Agg::average), "Average p by g"},
      {"trim", rule(Op::trim, "name"), "name"},
      {"trim empty", rule(Op::trim), "Choose column"},
      {"number empty", rule(Op::number), "Choose column"},
      {"blank column is a name", rule(Op::number, " "), " "},
      // Names are shown as stored: no trimming, no markup, no mnemonic.
      {"markup kept", rule(Op::trim, "<b>x</b> & y\tz"), "<b>x</b> & y\tz"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(SorvoLabels::canvasDetail(c.rule), c.detail);
  }
}

// A web source shows its host, a file its last path component, and a database its table name or,
// without one, its file name.
TEST(SorvoLabels, DisplayLocationOfEachKind) {
  struct Case {
    SorvoSourceKind kind;
    const char* location;
    const char* table;
    QString shown;
  };
  const Case cases[] = {
      {SorvoSourceKind::http, "", "", "Add URL"},
      {SorvoSourceKind::file, "", "", "Choose source"},
      {SorvoSourceKind::sqlite, "", "orders", "Choose source"},
      {SorvoSourceKind::http, "https://api.example.com/v1/orders?page=2", "", "api.example.com"},
      {SorvoSourceKind::http, "http://127.0.0.1:8080/x", "", "127.0.0.1"},
      {SorvoSourceKind::http, "not a url at all", "", "not a url at all"},
      {SorvoSourceKind::http, "mailto:someone", "", "mailto:someone"},
      {SorvoSourceKind::http, "https://exa mple.com/", "", "https://exa mple.com/"},
      {SorvoSourceKind::file, "/home/me/data/orders.csv", "", "orders.csv"},
      {SorvoSourceKind::file, "orders.csv", "", "orders.csv"},
      {SorvoSourceKind::file, "/home/me/data/", "", "data"},
      {SorvoSourceKind::file, "/", "", "/"},
      {SorvoSourceKind::sqlite, "/db/shop.sqlite", "orders", "orders"},
      {SorvoSourceKind::sqlite, "/db/shop.sqlite", "", "shop.sqlite"},
      {SorvoSourceKind::file, "/x/<b>&\u200Fname.csv", "", QStringLiteral("<b>&\u200Fname.csv")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.location);
    SorvoSource source;
    source.kind = c.kind;
    source.location = c.location;
    source.table = c.table;
    EXPECT_EQ(SorvoLabels::displayLocation(source), c.shown);
  }
}

TEST(SorvoLabels, EnumerationTables) {
  // Entries pair by position with SorvoRuleNames::allOperations, so a change of order there means
  // reordering this list and the symbols together.
  const QStringList titles = {"Choose columns", "Rename",  "Trim spaces",       "Filter",
                              "To number",      "Sort",    "Remove duplicates", "Summarize"};
  const QStringList symbols = {"tablecells", "character.cursor.ibeam", "textformat",       "line.3.horizontal.decrease",
                               "number",     "arrow.up.arrow.down",    "square.on.square", "sum"};
  for (int i = 0; i < 8; ++i) {
    EXPECT_EQ(SorvoLabels::title(SorvoRuleNames::allOperations[i]), titles[i]);
    EXPECT_EQ(SorvoLabels::symbol(SorvoRuleNames::allOperations[i]), symbols[i]);
  }
  // These titles also end up inside filter details: "is" and ">" here are the middle parts of
  // "status · is paid" and "n · > 5".
  const QStringList comparisons = {"is", "is not", "contains", ">", "<", "is empty", "is not empty"};
  for (int i = 0; i < 7; ++i) EXPECT_EQ(SorvoLabels::title(SorvoRuleNames::allComparisons[i]), comparisons[i]);
  const QStringList aggregates = {"Count", "Sum", "Average", "Minimum", "Maximum"};
  for (int i = 0; i < 5; ++i) EXPECT_EQ(SorvoLabels::title(SorvoRuleNames::allAggregates[i]), aggregates[i]);
  EXPECT_EQ(SorvoLabels::shortTitle(SorvoSourceKind::file), "File");
  EXPECT_EQ(SorvoLabels::shortTitle(SorvoSourceKind::http), "API");
  EXPECT_EQ(SorvoLabels::shortTitle(SorvoSourceKind::sqlite), "SQLite");
  EXPECT_EQ(SorvoLabels::symbol(SorvoSourceKind::file), "doc.text");
  EXPECT_EQ(SorvoLabels::symbol(SorvoSourceKind::http), "network");
  EXPECT_EQ(SorvoLabels::symbol(SorvoSourceKind::sqlite), "externaldrive");
  EXPECT_EQ(SorvoLabels::title(SorvoFormat::csv), "CSV");
  EXPECT_EQ(SorvoLabels::title(SorvoFormat::json), "JSON");
  EXPECT_EQ(SorvoLabels::title(SorvoFormat::tsv), "TSV");
}

TEST(SorvoStage, EqualityAndHashingAgree) {
  const SorvoUUID a = SorvoUUID::random();
  const SorvoUUID b = SorvoUUID::random();
  EXPECT_EQ(SorvoStage::rule(a), SorvoStage::rule(a));
  EXPECT_NE(SorvoStage::rule(a), SorvoStage::rule(b));
  // A rule with a default id must still differ from the source, so the kind has to take part in
  // the comparison and not the id alone.
  EXPECT_NE(SorvoStage::rule(SorvoUUID{}), SorvoStage::source());
  EXPECT_EQ(SorvoStage::profile(), SorvoStage::profile());
  EXPECT_NE(SorvoStage::schedule(), SorvoStage::ai());
  EXPECT_EQ(std::hash<SorvoStage>{}(SorvoStage::rule(a)), std::hash<SorvoStage>{}(SorvoStage::rule(a)));
  // Equal stages must hash alike for a given seed, because QSet passes a seed to qHash.
  EXPECT_EQ(qHash(SorvoStage::rule(a), 7), qHash(SorvoStage::rule(a), 7));

  // Holds each stage the test knows, with two different rules, so that both kind and id have to
  // tell entries apart.
  const std::vector<SorvoStage> all = {SorvoStage::source(),      SorvoStage::rule(a),   SorvoStage::rule(b),
                                       SorvoStage::profile(),     SorvoStage::destination(),
                                       SorvoStage::schedule(),    SorvoStage::ai()};
  std::unordered_set<SorvoStage> stdSet(all.begin(), all.end());
  QSet<SorvoStage> qtSet(all.begin(), all.end());
  // The set drops duplicates, so equal sizes prove that no two of the seven stages compare equal.
  EXPECT_EQ(stdSet.size(), all.size());
  EXPECT_EQ(qtSet.size(), static_cast<qsizetype>(all.size()));
  for (const auto& s : all) {
    EXPECT_TRUE(stdSet.count(s));
    EXPECT_TRUE(qtSet.contains(s));
  }
  // A rule with a fresh id must not be found, even though other rules are in the set.
  EXPECT_FALSE(stdSet.count(SorvoStage::rule(SorvoUUID::random())));
  EXPECT_TRUE(SorvoStage::rule(a).isRule());
  EXPECT_EQ(SorvoStage::rule(a).ruleID(), a);
  EXPECT_EQ(SorvoStage::destination().kind(), SorvoStage::Kind::destination);
}

}  // namespace
