/*
 * Drives SorvoPreviewView with small generated tables and reads back what it shows: the caption,
 * the grid and its model, the state badge, the statistics and the info buttons. A preview pairs a
 * source table with a result table and may carry a profile of the result; the view shows one of
 * the two tables at a time while the statistics stay with the result. Source and result usually
 * differ in size, so a caption or cell reveals which one is on screen. Mouse clicks and key
 * presses go through the real widgets.
 */
#include <QAbstractItemModelTester>
#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include "Data/preview_grid.h"
#include "Data/preview_table_model.h"
#include "Data/sorvo_preview_view.h"
#include "Guide/sorvo_info_button.h"
#include "sorvo/decimal.h"
#include "tarvik_ui/app_theme.h"
#include "tarvik_ui/disclosure_group.h"
#include "tarvik_ui/segmented_control.h"

namespace {

// A table of `rows` rows of `columns` text columns "c0", "c1", ...; cell
// (r, c) holds "r:c".
SorvoTable table(std::size_t rows, std::size_t columns) {
  std::vector<std::string> names;
  for (std::size_t c = 0; c < columns; ++c) names.push_back("c" + std::to_string(c));
  std::vector<SorvoRow> data(rows);
  for (std::size_t r = 0; r < rows; ++r) {
    data[r].reserve(columns);
    for (std::size_t c = 0; c < columns; ++c) data[r].push_back(SorvoCell::text(std::to_string(r) + ":" + std::to_string(c)));
  }
  return SorvoTable(std::move(names), std::move(data));
}

// The profile is computed from p->output because `output` has already been moved from by then.
// Without `profile` the preview carries no statistics.
std::shared_ptr<const SorvoPreview> preview(SorvoTable input, SorvoTable output, bool profile = false) {
  auto p = std::make_shared<SorvoPreview>();
  p->input = std::move(input);
  p->output = std::move(output);
  if (profile) p->profile = SorvoProfile::make(p->output);
  return p;
}

QString text(QWidget& root, const char* name) {
  auto* label = root.findChild<QLabel*>(name);
  // This check doesn't stop the test, so a missing label is reported by name and the empty string
  // returned below avoids a null access.
  EXPECT_NE(label, nullptr) << name;
  return label ? label->text() : QString();
}

// The view formats with the process-wide default locale, so it is pinned for each test and
// restored to the system's afterwards.
class PreviewViewTest : public testing::Test {
 protected:
  void SetUp() override { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }
  void TearDown() override { QLocale::setDefault(QLocale::system()); }
};

TEST_F(PreviewViewTest, CaptionRowsAndHeightFollowTheShownTable) {
  struct Case {
    std::size_t rows;
    const char* caption;
    bool note;
    int drawn;
    int height;
  };
  // The caption counts the whole table and the drawn rows stop at 50. The height settles earlier,
  // since nine rows need 432 and anything from 50 rows on stays at 460.
  const Case cases[] = {
      {0, "0 rows · 2 columns", false, 0, 100},      {1, "1 rows · 2 columns", false, 1, 100},
      {2, "2 rows · 2 columns", false, 2, 124},      {9, "9 rows · 2 columns", false, 9, 432},
      {50, "50 rows · 2 columns", false, 50, 460},   {51, "51 rows · 2 columns", true, 50, 460},
      {1234, "1,234 rows · 2 columns", true, 50, 460},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.rows);
    // The source is a single cell, so the two columns expected below can only come from the
    // result.
    SorvoPreviewView view(preview(table(1, 1), table(c.rows, 2)), true);
    view.show();
    EXPECT_EQ(text(view, "previewCaption"), QString::fromUtf8(c.caption));
    EXPECT_EQ(view.findChild<QLabel*>("previewShownNote")->isVisible(), c.note);
    EXPECT_EQ(view.grid()->model()->rowCount(), c.drawn);
    EXPECT_EQ(view.grid()->model()->columnCount(), 2);
    EXPECT_EQ(view.grid()->height(), c.height);
  }
}

TEST_F(PreviewViewTest, ALargeTableExposesFiftyRowsAndNeverCopiesIt) {
  auto shared = preview(table(1, 1), table(100'000, 3));
  // The address of the first cell is taken before the view exists. A copied table would keep its
  // cells elsewhere, so an equal address later proves that the model reads the shared one.
  const SorvoCell* first = &shared->output.rows[0][0];
  SorvoPreviewView view(shared, true);
  view.resize(900, 700);
  view.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
  SorvoPreviewTableModel* model = view.grid()->tableModel();
  EXPECT_EQ(model->rowCount(), 50);
  EXPECT_EQ(model->table(), &shared->output);
  EXPECT_EQ(&model->table()->rows[0][0], first);
  // Row 49 is the last one exposed; its text "49:2" shows that the model's rows map straight to
  // the table's.
  EXPECT_EQ(model->index(49, 2).data().toString(), "49:2");
  EXPECT_EQ(text(view, "previewShownNote"), "· First 50 shown");
  // The tester checks the model's indexes, counts and parents as soon as it is constructed, and
  // Fatal aborts the run at the first inconsistency.
  QAbstractItemModelTester tester(model, QAbstractItemModelTester::FailureReportingMode::Fatal);
}

TEST_F(PreviewViewTest, CellsShowNullEmptyBooleansAndNumbersLiterally) {
  std::vector<SorvoRow> rows{{SorvoCell::null(), SorvoCell::text(""), SorvoCell::boolean(true),
                              SorvoCell::boolean(false), SorvoCell::number(*Decimal::parse("2.50")),
                              SorvoCell::text("<b>&amp;</b>\tx")}};
  SorvoTable output({"null", "empty", "yes", "no", "number", "markup"}, std::move(rows));
  SorvoPreviewView view(preview(table(1, 1), std::move(output)), true);
  auto* model = view.grid()->model();
  // The null cell reads "null" while the empty text stays empty, so the two remain distinct in the
  // grid. The number 2.50 loses its trailing zero.
  const char* shown[] = {"null", "", "true", "false", "2.5", "<b>&amp;</b>\tx"};
  for (int c = 0; c < 6; ++c) {
    SCOPED_TRACE(c);
    EXPECT_EQ(model->index(0, c).data().toString(), QString::fromUtf8(shown[c]));
  }
  EXPECT_EQ(model->headerData(5, Qt::Horizontal).toString(), "markup");
}

TEST_F(PreviewViewTest, ResultAndSourceSwitchTheCaptionAndGridButNotTheStatistics) {
  SorvoPreviewView view(preview(table(70, 4), table(3, 2), true), true);
  view.show();
  EXPECT_FALSE(view.showInput());
  EXPECT_EQ(text(view, "previewCaption"), "3 rows · 2 columns");
  auto* picker = view.findChild<TarvikSegmentedControl*>("previewTablePicker");
  ASSERT_NE(picker, nullptr);
  EXPECT_EQ(picker->currentIndex(), 0);
  // Segment 0 is the result and segment 1 the source. The click goes to the segment itself, so the
  // path from the picker to the view is covered as well.
  QTest::mouseClick(picker->segment(1), Qt::LeftButton);
  EXPECT_TRUE(view.showInput());
  EXPECT_EQ(text(view, "previewCaption"), "70 rows · 4 columns");
  EXPECT_TRUE(view.findChild<QLabel*>("previewShownNote")->isVisible());
  // Column 3 exists only in the four-column source, so this cell proves that the grid switched
  // along with the caption.
  EXPECT_EQ(view.grid()->model()->index(0, 3).data().toString(), "0:3");
  auto* statistics = view.findChild<TarvikDisclosureGroup*>("previewStatistics");
  ASSERT_NE(statistics, nullptr);
  // The statistics always describe the result: two columns, no duplicates.
  EXPECT_EQ(statistics->header()->text(), "Data overview · 0 duplicate rows");
  QTest::mouseClick(picker->segment(0), Qt::LeftButton);
  EXPECT_FALSE(view.showInput());
  EXPECT_EQ(text(view, "previewCaption"), "3 rows · 2 columns");

  // A newer preview keeps the switch where the user left it.
  view.setShowInput(true);
  // Source and result have different row counts here, so "5 rows" can only mean that the source is
  // still selected.
  view.setPreview(preview(table(5, 1), table(1, 1)));
  EXPECT_TRUE(view.showInput());
  EXPECT_EQ(text(view, "previewCaption"), "5 rows · 1 columns");
}

TEST_F(PreviewViewTest, StatisticsRowsWithAndWithoutAMean) {
  // The first and third rows are equal, which makes one duplicate. The amounts hold two distinct
  // values, and the two text columns hold one each.
  std::vector<SorvoRow> rows{
      {SorvoCell::text("East"), SorvoCell::number(*Decimal::parse("3.14159265358979")), SorvoCell::text("x")},
      {SorvoCell::text("East"), SorvoCell::number(*Decimal::parse("1234.5678")), SorvoCell::text("x")},
      {SorvoCell::text("East"), SorvoCell::number(*Decimal::parse("3.14159265358979")), SorvoCell::text("x")},
  };
  auto p = preview(table(1, 1), SorvoTable({"region <b>", "amount", "tag"}, std::move(rows)), true);
  SorvoPreviewView view(p, true);
  view.show();
  auto* statistics = view.findChild<TarvikDisclosureGroup*>("previewStatistics");
  ASSERT_NE(statistics, nullptr);
  EXPECT_FALSE(statistics->isExpanded());
  EXPECT_EQ(statistics->header()->text(), "Data overview · 1 duplicate rows");
  // The group starts collapsed, so it is opened before its rows are looked up.
  QTest::mouseClick(statistics->header(), Qt::LeftButton);
  ASSERT_TRUE(statistics->isExpanded());
  const auto rowsShown = view.findChildren<QWidget*>("statisticsRow");
  ASSERT_EQ(rowsShown.size(), 3);
  auto rowText = [&](int row, const char* name) -> QString {
    auto* label = rowsShown[row]->findChild<QLabel*>(name);
    return label ? label->text() : QStringLiteral("(none)");
  };
  EXPECT_EQ(rowText(0, "statisticsName"), "region <b>");
  EXPECT_EQ(rowsShown[0]->findChild<QLabel*>("statisticsName")->textFormat(), Qt::PlainText);
  EXPECT_EQ(rowText(0, "statisticsTypes"), "text");
  EXPECT_EQ(rowText(0, "statisticsCounts"), "0 missing · 1 distinct");
  // A text column has no mean label at all, which "(none)" tells apart from an empty one.
  EXPECT_EQ(rowText(0, "statisticsMean"), "(none)");
  EXPECT_EQ(rowText(1, "statisticsTypes"), "number");
  EXPECT_EQ(rowText(1, "statisticsCounts"), "0 missing · 2 distinct");
  // The mean is (3.14159265358979 + 1234.5678 + 3.14159265358979) / 3 = 413.616995..., which
  // rounds to 413.61700 at eight digits and is shown without the trailing zeros. The median is the
  // middle of the sorted values, the repeated 3.14159265358979.
  EXPECT_EQ(rowText(1, "statisticsMean"), "Mean 413.617 · Median 3.1415927");
  EXPECT_EQ(rowText(1, "statisticsRange"), "Range 3.1415927–1,234.5678");
}

TEST_F(PreviewViewTest, WithoutAProfileTheViewEndsAfterTheGrid) {
  SorvoPreviewView view(preview(table(1, 1), table(2, 2)), true);
  view.show();
  auto* statistics = view.findChild<TarvikDisclosureGroup*>("previewStatistics");
  // Either form is accepted: the group may not exist, or it may exist but stay hidden.
  EXPECT_TRUE(statistics == nullptr || !statistics->isVisible());
}

TEST_F(PreviewViewTest, OutOfDateKeepsShowingTheOldPreview) {
  SorvoPreviewView view(preview(table(1, 1), table(2, 2), true), true);
  view.show();
  EXPECT_EQ(text(view, "previewState"), "Preview");
  EXPECT_EQ(view.findChild<QLabel*>("previewStateSymbol")->property("symbol").toString(), "checkmark.seal");
  // Marking the preview as outdated changes the badge's text, symbol and color. The caption and
  // the statistics must stay, so the user can still read the old result.
  view.setValid(false);
  EXPECT_EQ(text(view, "previewState"), "Out of date");
  EXPECT_EQ(view.findChild<QLabel*>("previewStateSymbol")->property("symbol").toString(), "clock.arrow.circlepath");
  EXPECT_EQ(view.findChild<QLabel*>("previewState")->palette().color(QPalette::WindowText),
            AppTheme::warning().current());
  EXPECT_EQ(text(view, "previewCaption"), "2 rows · 2 columns");
  EXPECT_TRUE(view.findChild<TarvikDisclosureGroup*>("previewStatistics")->isVisible());
}

TEST_F(PreviewViewTest, CopyGivesTheSelectedCellsWholeAsPlainText) {
  const std::string big(1'000'000, 'x');
  std::vector<SorvoRow> rows{{SorvoCell::text("a"), SorvoCell::text(big), SorvoCell::null()},
                             {SorvoCell::text("b"), SorvoCell::text("<i>"), SorvoCell::boolean(true)}};
  SorvoPreviewView view(preview(table(1, 1), SorvoTable({"k", "v", "w"}, std::move(rows))), true);
  view.show();
  SorvoPreviewGrid* grid = view.grid();
  // The grid gets a shortened text of 320 characters, so the copy below can't be built from what
  // the cells display.
  EXPECT_EQ(grid->model()->index(0, 1).data().toString().size(), 320);
  grid->selectAll();
  grid->setFocus();
  QTest::keyClick(grid, Qt::Key_C, Qt::ControlModifier);
  const QString copied = QApplication::clipboard()->text();
  // Cells are joined by tabs and rows by a newline, with none after the last row. The
  // million-character cell arrives whole, the null cell as the word "null", and the markup as
  // typed.
  EXPECT_EQ(copied, QStringLiteral("a\t") + QString::fromStdString(big) + QStringLiteral("\tnull\nb\t<i>\ttrue"));
}

TEST_F(PreviewViewTest, CoverageInfoButtonsExplainThePreviewAndTheStatistics) {
  SorvoPreviewView view(preview(table(1, 1), table(2, 2), true), true);
  view.show();
  auto* coverage = view.findChild<SorvoInfoButton*>("previewCoverageInfo");
  ASSERT_NE(coverage, nullptr);
  EXPECT_EQ(coverage->titleLabel()->text(), "Preview coverage");
  EXPECT_EQ(coverage->textLabel()->text(),
            "The table displays up to 50 rows. Validation checks the full bounded source, including every output "
            "row. A changed definition needs another preview before running.");
  auto* statistics = view.findChild<TarvikDisclosureGroup*>("previewStatistics");
  // The group is expanded before its info button is looked up, since that button belongs to the
  // statistics and not to the part that is visible from the start.
  statistics->setExpanded(true);
  auto* statisticsInfo = view.findChild<SorvoInfoButton*>("statisticsCoverageInfo");
  ASSERT_NE(statisticsInfo, nullptr);
  EXPECT_EQ(statisticsInfo->titleLabel()->text(), "Statistics coverage");
  // The note is passed with its length, so the comparison doesn't rely on a terminating zero.
  EXPECT_EQ(statisticsInfo->textLabel()->text(), QString::fromUtf8(SorvoProfile::coverageNote.data(),
                                                                   static_cast<qsizetype>(SorvoProfile::coverageNote.size())));
}

TEST_F(PreviewViewTest, ShortTextUsesTheCurrentLocale) {
  EXPECT_EQ(SorvoPreviewView::shortText("1234.5678"), "1,234.5678");
  // Changing the default between two calls shows that the locale is read at each call and not
  // remembered from the first; 1234.5678 swaps its comma and point. TearDown undoes the change.
  QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
  EXPECT_EQ(SorvoPreviewView::shortText("1234.5678"), "1.234,5678");
  EXPECT_EQ(SorvoPreviewView::shortText("abc"), "abc");
}

}  // namespace
