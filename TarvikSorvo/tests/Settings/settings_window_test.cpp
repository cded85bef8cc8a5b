/*
 * Tests the settings window together with what surrounds it: the main window that opens it, the
 * JSON settings file behind its fields, the update service and the desktop's file manager. Edits
 * go in as keystrokes, and several tests check them by parsing the file on disk again, apart from
 * the store that wrote it. Windows built directly by a test get a store in a scratch folder, while
 * those opened from the main window write to the process-wide store. Requests to open a folder are
 * caught by a URL handler or by a replaced opener function.
 */
#include <QClipboard>
#include <QDesktopServices>
#include <QDialog>
#include <QGuiApplication>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTextBrowser>
#include <QUrl>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "main_window.h"
#include "Settings/sorvo_settings.h"
#include "support/model_fixture.h"
#include "tarvik/defaults.h"
#include "tarvik_ui/app_theme.h"
#include "tarvik_ui/shared_defaults.h"
#include "tarvik_ui/window_chrome.h"
#include "tarvik_updates/app_updates.h"
#include "tarvik_updates/update_views.h"

namespace {

// Stands in for the desktop's file manager: file URLs that QDesktopServices
// would hand to it go to a text browser's setSource slot instead, so the
// last one asked for can be read back. (A slot of Qt's own: this file then
// needs no meta-object code of its own.)
class FileManagerStandIn {
 public:
  // The handler is global to the process and points at browser_, so it must be gone before that
  // member is. The destructor's body runs before members are destroyed, which gives this order.
  FileManagerStandIn() { QDesktopServices::setUrlHandler(QStringLiteral("file"), &browser_, "setSource"); }
  ~FileManagerStandIn() { QDesktopServices::unsetUrlHandler(QStringLiteral("file")); }
  // A copy's destructor would remove the handler while the first object still relies on it.
  FileManagerStandIn(const FileManagerStandIn&) = delete;
  FileManagerStandIn& operator=(const FileManagerStandIn&) = delete;
  // An empty URL means that nothing has been opened yet.
  QUrl opened() const { return browser_.source(); }

 private:
  QTextBrowser browser_;
};

class SettingsWindowTest : public ModelFixture {
 protected:
  std::filesystem::path settingsFile() const { return scratch("config") / "settings.json"; }
  // The settings file as written to disk, parsed on its own.
  QJsonObject written() const {
    QFile file(QString::fromStdString(settingsFile().string()));
    // A missing file reads as an empty object, so a check that a key is absent also passes when
    // nothing was written at all. Pair such a check with one for a key or a count that must be
    // there.
    if (!file.open(QIODevice::ReadOnly)) return {};
    return QJsonDocument::fromJson(file.readAll()).object();
  }
  std::unique_ptr<SorvoSettings> makeSettings(TarvikDefaults& defaults, AppUpdates* updates = nullptr,
                                              std::filesystem::path library = {}) {
    // An empty path stands for root(); the tests of the folder button pass a path of their own.
    if (library.empty()) library = root();
    return std::make_unique<SorvoSettings>(SorvoSettingsTab::ai, updates, false, defaults, library);
  }
  static QLineEdit* edit(QWidget& window, const char* name) {
    auto* e = window.findChild<QLineEdit*>(name);
    EXPECT_NE(e, nullptr) << name;
    return e;
  }
  static void pressSettingsShortcut(QWidget& window) {
    // By default Qt's shortcuts react only in the active window. Once the settings window has been
    // opened it may hold the activation, so this is repeated before each press.
    QApplication::setActiveWindow(&window);
    QTest::keyClick(&window, Qt::Key_Comma, Qt::ControlModifier);
  }
};

// One text field: the widget's object name, the key it is stored under, and the text it shows
// while that key holds no string.
struct FieldCase {
  const char* objectName;
  const char* key;
  const char* defaultText;
};
// One test types into each of these fields and then expects six keys in the file, so a row added
// here changes that number too.
constexpr FieldCase kFields[] = {
    {"endpointField", "sorvoLMEndpoint", "http://127.0.0.1:1234"},
    {"localModelField", "sorvoLMModel", "google/gemma-4-e4b"},
    {"codexModelField", "sorvoCodexModel", ""},
    {"claudeModelField", "sorvoClaudeModel", ""},
    {"codexPathField", "sorvoCodexPath", ""},
    {"claudePathField", "sorvoClaudePath", ""},
};

TEST_F(SettingsWindowTest, CtrlCommaOpensOneReusedWindowOnTheAITab) {
  auto model = makeModel();
  AppUpdates updates;
  SorvoMainWindow window(*model);
  window.setUpdates(&updates);
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

  QAction* action = window.findChild<QAction*>("settingsAction");
  ASSERT_NE(action, nullptr);
  EXPECT_EQ(action->text(), "Settings…");
  EXPECT_TRUE(window.menuBar()->actions().front()->menu()->actions().contains(action));
  // The settings window is not built until it is first asked for.
  EXPECT_EQ(window.settingsWindow(), nullptr);

  pressSettingsShortcut(window);
  SorvoSettings* first = window.settingsWindow();
  ASSERT_NE(first, nullptr);
  EXPECT_TRUE(first->isVisible());
  EXPECT_TRUE(first->isWindow());
  EXPECT_EQ(first->tab(), SorvoSettingsTab::ai);
  auto* tabs = first->findChild<QTabWidget*>("settingsTabs");
  ASSERT_EQ(tabs->count(), 2);
  EXPECT_EQ(tabs->tabText(0), "AI");
  EXPECT_EQ(tabs->tabText(1), "General");

  first->setTab(SorvoSettingsTab::general);
  // Closing has to hide the window and not delete it, or the pointer used below would dangle.
  first->close();
  EXPECT_FALSE(first->isVisible());
  pressSettingsShortcut(window);
  EXPECT_EQ(window.settingsWindow(), first);
  EXPECT_TRUE(first->isVisible());
  EXPECT_EQ(first->tab(), SorvoSettingsTab::general);  // the same window, as it was left
  EXPECT_EQ(window.findChildren<SorvoSettings*>().size(), 1);
}

TEST_F(SettingsWindowTest, BuiltWithTheModelsUpdateBusyOfItsFirstShowing) {
  const SorvoPipeline p = validatedFilePipeline("orders");
  seed({p});
  auto model = makeModel();
  model->select(p.id);
  // The changed draft makes the model busy. This has to come before openSettings(), because the
  // test is about the state the window is built with.
  editDraft(*model, [&](SorvoPipeline& edited) { edited.name = "orders, renamed"; });
  ASSERT_TRUE(model->updateBusy());
  SorvoMainWindow window(*model);
  window.openSettings();
  ASSERT_NE(window.settingsWindow(), nullptr);
  EXPECT_TRUE(window.settingsWindow()->updateBusy());
  EXPECT_EQ(window.settingsWindow()->libraryFolder(), model->store().root());
}

TEST_F(SettingsWindowTest, TheMainWindowsSettingsWriteTheProcesssOneStore) {
  auto model = makeModel();
  SorvoMainWindow window(*model);
  window.openSettings();
  TarvikDefaults& shared = tarvikSharedDefaults();
  // The store is shared by the whole process, so the old value is kept and put back at the end. A
  // key that was absent is removed again, since even an empty text would count as a stored value.
  const auto before = shared.value("sorvoClaudeModel");
  QLineEdit* claude = edit(*window.settingsWindow(), "claudeModelField");
  claude->clear();
  QTest::keyClicks(claude, "opus");
  // EXPECT and not ASSERT, so that the old value is put back even when this check fails.
  EXPECT_EQ(shared.getString("sorvoClaudeModel"), "opus");
  if (before) {
    shared.set("sorvoClaudeModel", *before);
  } else {
    shared.remove("sorvoClaudeModel");
  }
}

TEST_F(SettingsWindowTest, EachFieldShowsItsDefaultAndWritesATextWhenEdited) {
  TarvikDefaults defaults(settingsFile());
  auto settings = makeSettings(defaults);
  for (const auto& c : kFields) {
    SCOPED_TRACE(c.objectName);
    QLineEdit* e = edit(*settings, c.objectName);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->text(), c.defaultText);
  }
  // Showing the defaults stores nothing.
  EXPECT_FALSE(std::filesystem::exists(settingsFile()));

  for (const auto& c : kFields) {
    SCOPED_TRACE(c.objectName);
    QLineEdit* e = edit(*settings, c.objectName);
    QTest::keyClicks(e, "-x");
    const QJsonValue value = written().value(c.key);
    ASSERT_TRUE(value.isString());
    EXPECT_EQ(value.toString(), QString(c.defaultText) + "-x");
  }
  // Emptied on purpose: stored as an empty text, not removed.
  QLineEdit* endpoint = edit(*settings, "endpointField");
  endpoint->selectAll();
  QTest::keyClick(endpoint, Qt::Key_Backspace);
  // If the key were removed instead, the default address would come back in a field the user had
  // emptied.
  EXPECT_TRUE(written().value("sorvoLMEndpoint").isString());
  EXPECT_EQ(written().value("sorvoLMEndpoint").toString(), "");

  // The provider choice has no field among these, so editing them must not bring its key into the
  // file.
  EXPECT_FALSE(written().contains("sorvoAIProvider"));
  EXPECT_EQ(written().size(), 6);
}

TEST_F(SettingsWindowTest, StoredValuesShowAndTheProviderChoiceIsLeftAlone) {
  TarvikDefaults defaults(settingsFile());
  defaults.setString("sorvoLMModel", "qwen/qwen3-8b");
  defaults.setString("sorvoAIProvider", "claude");
  defaults.setBool("sorvoCodexPath", true);  // another JSON type: the default shows, the value stays
  auto settings = makeSettings(defaults);
  EXPECT_EQ(edit(*settings, "localModelField")->text(), "qwen/qwen3-8b");
  EXPECT_EQ(edit(*settings, "codexPathField")->text(), "");
  EXPECT_EQ(defaults.getBool("sorvoCodexPath"), true);

  QTest::keyClicks(edit(*settings, "localModelField"), "-mlx");
  EXPECT_EQ(written().value("sorvoLMModel").toString(), "qwen/qwen3-8b-mlx");
  // Saving one key has to carry the others along in the file, even one that none of these fields
  // shows.
  EXPECT_EQ(written().value("sorvoAIProvider").toString(), "claude");
}

TEST_F(SettingsWindowTest, AChangeMadeElsewhereShowsInTheOpenWindow) {
  TarvikDefaults defaults(settingsFile());
  auto settings = makeSettings(defaults);
  QLineEdit* codex = edit(*settings, "codexPathField");
  defaults.setString("sorvoCodexPath", "/opt/codex/bin/codex");
  // The store is changed directly and not through the window. The test allows the field to follow
  // later, from the event loop, so it waits.
  ASSERT_TRUE(waitFor([&] { return codex->text() == "/opt/codex/bin/codex"; }));
  defaults.remove("sorvoCodexPath");
  // Removing the key brings back the default, which is empty for this field.
  ASSERT_TRUE(waitFor([&] { return codex->text().isEmpty(); }));
}

TEST_F(SettingsWindowTest, AFailedWriteIsShownAndTheTypedTextKept) {
  // A settings folder that cannot be made: its parent is a file.
  SorvoFiles::writeAtomically(scratch("blocked"), "", 0600);
  // The path leads through a plain file, so creating the folder fails whatever rights the process
  // has. Taking away permissions would not stop a process that runs as root.
  TarvikDefaults defaults(scratch("blocked") / "settings.json");
  auto settings = makeSettings(defaults);
  settings->show();
  auto* failure = settings->findChild<QLabel*>("settingsSaveFailure");
  ASSERT_NE(failure, nullptr);
  EXPECT_FALSE(failure->isVisible());
  QLineEdit* model = edit(*settings, "localModelField");
  QTest::keyClicks(model, "!");
  EXPECT_TRUE(failure->isVisible());
  EXPECT_EQ(model->text(), "google/gemma-4-e4b!");
  // The refused value is not kept in the store's memory either, so a reader of the store does not
  // see a value that was never saved.
  EXPECT_FALSE(defaults.contains("sorvoLMModel"));
}

TEST_F(SettingsWindowTest, GeneralTabShowsTheUpdateRowOnlyWithAService) {
  TarvikDefaults defaults(settingsFile());
  AppUpdates updates;
  auto withService = makeSettings(defaults, &updates);
  auto* row = withService->findChild<CheckForAppUpdates*>();
  ASSERT_NE(row, nullptr);
  EXPECT_FALSE(row->busy());
  for (const char* part : {"appearanceMenu", "launchAtLoginToggle", "showLibraryFolderButton", "shareUsageToggle"})
    EXPECT_NE(withService->findChild<QWidget*>(part), nullptr) << part;

  auto withoutService = makeSettings(defaults);
  EXPECT_EQ(withoutService->findChild<CheckForAppUpdates*>(), nullptr);
  // Leaving out the service takes away the update row and not the rest of the tab.
  EXPECT_NE(withoutService->findChild<QWidget*>("showLibraryFolderButton"), nullptr);
}

TEST_F(SettingsWindowTest, WindowIsOnTheCanvasAndTintedWithTheControlAccent) {
  TarvikDefaults defaults(settingsFile());
  auto settings = makeSettings(defaults);
  settings->show();
  EXPECT_TRUE(TarvikWindowChrome::isApplied(settings.get()));
  // Qt's styles commonly paint selections in the Highlight colour and child widgets inherit the
  // window's palette, so this one entry tints the controls inside.
  EXPECT_EQ(settings->palette().color(QPalette::Active, QPalette::Highlight), AppTheme::controlAccent().current());
}

TEST_F(SettingsWindowTest, LibraryFolderOpensInTheFileManagerOnlyWhenItExists) {
  TarvikDefaults defaults(settingsFile());
  // Each "/" in the closing tags also separates folders, so this is a nested path: "<b>Sorvo<",
  // then "b> & <i>co<", then "i>".
  const std::filesystem::path library = scratch("<b>Sorvo</b> & <i>co</i>");
  auto settings = makeSettings(defaults, nullptr, library);
  // Has to be in place before the first click, or the URL would go to the desktop's real file
  // manager.
  FileManagerStandIn fileManager;
  settings->setTab(SorvoSettingsTab::general);
  settings->show();
  auto* button = settings->findChild<QPushButton*>("showLibraryFolderButton");
  ASSERT_NE(button, nullptr);

  QTest::mouseClick(button, Qt::LeftButton);
  EXPECT_TRUE(fileManager.opened().isEmpty());
  EXPECT_FALSE(std::filesystem::exists(library));  // never created
  // A missing folder is not a case for the notice, which is kept for a folder that exists but
  // cannot be opened.
  EXPECT_EQ(settings->findChild<QDialog*>("libraryFolderNotice"), nullptr);

  // The parent folders are missing too, so a call that makes just the last one would fail.
  std::filesystem::create_directories(library);
  QTest::mouseClick(button, Qt::LeftButton);
  // toLocalFile() undoes the URL's percent encoding, so the comparison also covers the blanks, "<"
  // and "&" in the name.
  EXPECT_EQ(fileManager.opened().toLocalFile().toStdString(), library.string());
  EXPECT_EQ(settings->findChild<QDialog*>("libraryFolderNotice"), nullptr);
}

TEST_F(SettingsWindowTest, ShowLibraryFolderOpensTheFolderHoldingTheLibraryFile) {
  auto model = makeModel();
  ASSERT_TRUE(std::filesystem::exists(model->store().root() / "library.json"));
  SorvoMainWindow window(*model);
  window.openSettings();
  std::vector<QUrl> asked;
  // Returning true reports the folder as opened. The opener replaces the desktop's, so the URL can
  // be recorded without a file manager.
  window.settingsWindow()->setFolderOpener([&](const QUrl& url) {
    asked.push_back(url);
    return true;
  });
  window.settingsWindow()->setTab(SorvoSettingsTab::general);
  QTest::mouseClick(window.settingsWindow()->findChild<QPushButton*>("showLibraryFolderButton"), Qt::LeftButton);
  // ASSERT, because front() on an empty vector is undefined.
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked.front().toLocalFile().toStdString(), model->store().root().string());
}

TEST_F(SettingsWindowTest, AFolderNothingCanOpenIsNamedWithACopyButton) {
  TarvikDefaults defaults(settingsFile());
  // The name holds markup, an ampersand and a real tab, so a label or a copy that changed any of
  // them would fail the comparisons below.
  const std::filesystem::path library = scratch("<b>Sorvo</b> & co\tdata");
  std::filesystem::create_directories(library);
  auto settings = makeSettings(defaults, nullptr, library);
  int asked = 0;
  settings->setFolderOpener([&](const QUrl&) {
    ++asked;
    return false;  // no file manager
  });
  settings->setTab(SorvoSettingsTab::general);
  settings->show();
  QTest::mouseClick(settings->findChild<QPushButton*>("showLibraryFolderButton"), Qt::LeftButton);
  EXPECT_EQ(asked, 1);
  // The notice is found as soon as the click returns, so showing it must not block in an event
  // loop of its own.
  auto* notice = settings->findChild<QDialog*>("libraryFolderNotice");
  ASSERT_NE(notice, nullptr);
  EXPECT_TRUE(notice->isVisible());
  auto* path = notice->findChild<QLabel*>("libraryFolderNoticePath");
  ASSERT_NE(path, nullptr);
  EXPECT_EQ(path->textFormat(), Qt::PlainText);
  EXPECT_EQ(path->text().toStdString(), library.string());

  // Cleared first, so that a path left on the clipboard earlier cannot pass the check.
  QGuiApplication::clipboard()->clear();
  QTest::mouseClick(notice->findChild<QPushButton*>("libraryFolderCopyButton"), Qt::LeftButton);
  EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(), library.string());
  EXPECT_EQ(notice->findChild<QLabel*>("libraryFolderNoticeCopied")->text(), "Copied.");

  // A second press shows one notice, not two.
  QTest::mouseClick(settings->findChild<QPushButton*>("showLibraryFolderButton"), Qt::LeftButton);
  // Counts visible notices only, as an earlier one may be hidden and still be a child of the
  // window. The wait leaves time for one notice to give way to the next.
  ASSERT_TRUE(waitFor([&] {
    int shown = 0;
    for (auto* d : settings->findChildren<QDialog*>("libraryFolderNotice")) shown += d->isVisible() ? 1 : 0;
    return shown == 1;
  }));
}

}  // namespace
