/*
 * Builds SorvoHistoryView from hand-made runs and inspects the widgets it creates, found by object
 * name. One group of checks reads the cards' labels and buttons, another follows a result path
 * from the card's button to the folder opener, and the last replaces the history and watches which
 * cards survive. The opener is swapped for a recorder, so no file manager starts. Views are shown
 * before visibility is checked, because a child of a hidden window never counts as visible.
 */
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "Data/history_text.h"
#include "Data/sorvo_history_view.h"
#include "tarvik_ui/app_theme.h"

namespace {

// Each run carries the same start time and counts, even one that failed, so a card without a rows
// line left it out because of the status. The path and error stay unset unless a test passes them.
SorvoRun run(SorvoRunStatus status, std::optional<std::string> path = std::nullopt,
             std::optional<std::string> error = std::nullopt) {
  SorvoRun r(status);
  r.started = 800'000'000;
  r.inputRows = 1000;
  r.outputRows = 10;
  r.outputBytes = 2048;
  r.outputPath = std::move(path);
  r.error = std::move(error);
  return r;
}

// A missing label gives "(none)" instead of an empty string, which lets a table of cases tell "no
// such label" from "label with no text".
QString labelText(QWidget* card, const char* name) {
  auto* label = card->findChild<QLabel*>(name);
  return label ? label->text() : QStringLiteral("(none)");
}

// The default locale is shared by the whole process. It is fixed before each test so that
// formatted texts are predictable, and set back to the system's afterwards so that later tests
// don't inherit it.
class HistoryViewTest : public testing::Test {
 protected:
  void SetUp() override { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }
  void TearDown() override { QLocale::setDefault(QLocale::system()); }
};

TEST_F(HistoryViewTest, AnEmptyHistoryShowsOnlyTheEmptyState) {
  SorvoHistoryView view({});
  view.show();
  EXPECT_TRUE(view.findChild<QWidget*>("historyEmpty")->isVisible());
  EXPECT_EQ(view.findChild<QLabel*>("historyEmptyTitle")->text(), "No runs yet");
  EXPECT_FALSE(view.findChild<QScrollArea*>("historyScroll")->isVisible());
  EXPECT_TRUE(view.findChildren<QWidget*>("runCard").isEmpty());
}

TEST_F(HistoryViewTest, CardsShowStatusRowsErrorsAndTheFolderButtonInOrder) {
  struct Case {
    SorvoRun run;
    const char* symbol;
    const char* word;
    const char* rows;
    const char* error;
    bool folder;
  };
  // The folder button follows the output path, not the status: the interrupted run has a path and
  // gets a button, while the failed and canceled runs have none. The markup in the last error must
  // come out as typed.
  const Case cases[] = {
      {run(SorvoRunStatus::running), "clock", "Running", "(none)", "(none)", false},
      {run(SorvoRunStatus::succeeded, "/out/Sorvo-1"), "checkmark.circle.fill", "Succeeded", "1000 → 10 rows · 2 KB",
       "(none)", true},
      {run(SorvoRunStatus::failed, std::nullopt, "Column ‘amount’ is not available for this step."),
       "exclamationmark.circle", "Failed", "(none)", "Column ‘amount’ is not available for this step.", false},
      {run(SorvoRunStatus::canceled, std::nullopt, "Canceled before publication."), "exclamationmark.circle",
       "Canceled", "(none)", "Canceled before publication.", false},
      {run(SorvoRunStatus::interrupted, "/out/partial", "The app stopped during this run. <b>&</b>"),
       "exclamationmark.circle", "Interrupted", "(none)", "The app stopped during this run. <b>&</b>", true},
  };
  std::vector<SorvoRun> history;
  for (const auto& c : cases) history.push_back(c.run);
  SorvoHistoryView view(history);
  view.resize(700, 900);
  view.show();
  const auto cards = view.findChildren<QWidget*>("runCard");
  // Must stop the test on a mismatch, since the loop below indexes the cards by case number.
  ASSERT_EQ(cards.size(), std::size(cases));
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.word);
    QWidget* card = cards[static_cast<int>(i)];
    EXPECT_EQ(card->property("runID").toString(), QString::fromStdString(c.run.id.text()));
    EXPECT_EQ(card->findChild<QLabel*>("runStatusSymbol")->property("symbol").toString(), c.symbol);
    EXPECT_EQ(labelText(card, "runStatus"), c.word);
    EXPECT_EQ(labelText(card, "runStarted"), SorvoHistoryText::started(c.run.started, QLocale()));
    EXPECT_EQ(labelText(card, "runRows"), QString::fromUtf8(c.rows));
    EXPECT_EQ(labelText(card, "runError"), QString::fromUtf8(c.error));
    if (auto* error = card->findChild<QLabel*>("runError")) {
      // With Qt's automatic format, an error holding "<b>" could be rendered as rich text;
      // label->text() would look the same either way, so the format is checked separately.
      EXPECT_EQ(error->textFormat(), Qt::PlainText);
    }
    auto* folder = card->findChild<QPushButton*>("showResultButton");
    EXPECT_EQ(folder != nullptr, c.folder);
    if (folder) {
      EXPECT_EQ(folder->accessibleName(), "Show result");
    }
  }
  // The newest run stays on top: cards are laid out in list order.
  for (int i = 1; i < cards.size(); ++i) EXPECT_LT(cards[i - 1]->y(), cards[i]->y());
}

TEST_F(HistoryViewTest, ShowResultOpensOnlyExistingFolders) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const std::filesystem::path root = dir.path().toStdString();
  std::filesystem::create_directory(root / "Sorvo-1");
  {
    // The script leaves a file named "ran" behind if it is ever executed. The inner scope closes
    // the stream, so the text is on disk before the file is made executable.
    std::ofstream script(root / "run-me.sh");
    script << "#!/bin/sh\ntouch " << (root / "ran").string() << "\n";
  }
  std::filesystem::permissions(root / "run-me.sh", std::filesystem::perms::owner_all);
  std::ofstream(root / "launcher.desktop") << "[Desktop Entry]\nExec=/bin/true\n";
  std::filesystem::create_directory_symlink(root / "Sorvo-1", root / "link-to-folder");
  std::filesystem::create_symlink(root / "run-me.sh", root / "link-to-script");
  struct Case {
    std::string path;
    bool opened;
  };
  // Links are judged by their target: the one to a folder opens, the one to a script doesn't. The
  // relative "Sorvo-1" is refused although the temporary folder holds a directory of that name.
  const Case cases[] = {
      {(root / "Sorvo-1").string(), true},
      {(root / "link-to-folder").string(), true},
      {(root / "run-me.sh").string(), false},
      {(root / "launcher.desktop").string(), false},
      {(root / "link-to-script").string(), false},
      {(root / "missing").string(), false},
      {"Sorvo-1", false},
      {"", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    std::vector<QUrl> asked;
    // Records each request and reports success, so the result of showResult depends on its own
    // checks of the path.
    const SorvoFolderOpener opener = [&](const QUrl& url) {
      asked.push_back(url);
      return true;
    };
    // This direct call makes the first entry in `asked` and the click below the second, hence two
    // entries for an accepted path and none for a refused one.
    EXPECT_EQ(SorvoHistoryView::showResult(c.path, opener), c.opened);
    // Through the card's button, as the user clicks it.
    SorvoHistoryView view({run(SorvoRunStatus::succeeded, c.path)});
    view.setFolderOpener(opener);
    view.show();
    // Even the empty path must give the card a button, because the click needs a widget to go to.
    QTest::mouseClick(view.findChild<QPushButton*>("showResultButton"), Qt::LeftButton);
    ASSERT_EQ(asked.size(), c.opened ? 2u : 0u);
    if (c.opened) {
      EXPECT_EQ(asked[1], QUrl::fromLocalFile(QString::fromStdString(c.path)));
    }
  }
  EXPECT_FALSE(std::filesystem::exists(root / "ran"));
}

TEST_F(HistoryViewTest, FiftyFailedRunsWithLongErrorsAndASameHistoryKeepsTheCards) {
  std::vector<SorvoRun> history;
  // One unbroken word of 20,000 letters gives the layout no place to wrap, and the tail adds
  // markup, a tab and a right-to-left mark.
  const std::string longError = std::string(20'000, 'e') + " <b>&</b>\t\u200F";
  for (int i = 0; i < 50; ++i) history.push_back(run(SorvoRunStatus::failed, std::nullopt, longError));
  SorvoHistoryView view(history);
  view.resize(800, 600);
  view.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
  const auto cards = view.findChildren<QWidget*>("runCard");
  ASSERT_EQ(cards.size(), 50);
  const QString shown = labelText(cards[0], "runError");
  // The extra character is the ellipsis (U+2026) that marks the cut.
  EXPECT_EQ(shown.size(), SorvoHistoryView::kErrorCharacters + 1);
  EXPECT_TRUE(shown.endsWith(QChar(0x2026)));
  // The view never grows wider than its window for an unbroken word.
  EXPECT_LE(view.findChild<QWidget*>("historyList")->width(), 800);
  // Renders the whole view once, so painting runs with these long texts too; the picture itself is
  // not compared.
  view.grab();

  // The QPointer turns null when the card is destroyed, which shows whether setHistory kept or
  // replaced it.
  QPointer<QWidget> first = cards[0];
  view.setHistory(history);
  EXPECT_TRUE(first);
  history.insert(history.begin(), run(SorvoRunStatus::succeeded));
  view.setHistory(history);
  // Objects released with deleteLater are destroyed by an event, and no event loop runs here.
  // Delivering those events by hand removes the old cards before the pointer is checked and the 51
  // new ones are counted.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_FALSE(first);
  EXPECT_EQ(view.findChildren<QWidget*>("runCard").size(), 51);
}

}  // namespace
