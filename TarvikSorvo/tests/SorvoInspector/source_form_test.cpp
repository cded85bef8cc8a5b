/*
 * Drives the source form inside a real inspector, with SQLite files on disk and, in most tests, a
 * real keyring daemon on a private D-Bus session. Clicks and keys change the draft through the
 * form, while setSource changes it from outside and the form has to follow. Keyring calls and
 * table listings run on worker threads, so tests wait for idle before they check a result.
 * ListingGate can hold back the listing of one path, which makes late answers repeatable. TearDown
 * opens that gate and then waits for the workers, so none is left running after its test.
 */
#include <sqlite3.h>

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <condition_variable>
#include <fstream>
#include <iterator>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "SorvoInspector/inspector_fields.h"
#include "background_task.h"
#include "SorvoInspector/sorvo_inspector.h"
#include "SorvoInspector/source_form.h"
#include "sorvo/connectors.h"
#include "sorvo/executor.h"
#include "sorvo_credentials.h"
#include "sorvo_draft_binding.h"
#include "support/app_private_bus.h"
#include "support/model_fixture.h"
#include "tarvik/defaults.h"
#include "tarvik_ui/disclosure_group.h"
#include "tarvik_ui/segmented_control.h"

namespace {

// Holds listings of one path until released, so a test can keep an older
// listing in flight while a newer one finishes. Shared with the worker
// threads, so it outlives the test's model.
struct ListingGate {
  std::mutex mutex;
  std::condition_variable released;
  // Tests set this before they build a model, so no worker reads it while it changes. Listings of
  // other paths pass straight through.
  std::string heldPath;
  // Goes from false to true once and stays so: after a release, later listings of the held path
  // pass as well.
  bool open = false;
  // Counts listings that reached the gate, held or not, so a test can tell that a worker has
  // really begun.
  int started = 0;

  void release() {
    {
      // Changed under the mutex, so a worker that has just found the gate shut cannot miss the
      // wake-up. The lock is dropped before notifying, so the woken worker need not wait for it.
      std::lock_guard lock(mutex);
      open = true;
    }
    released.notify_all();
  }
};

class SourceFormTest : public ModelFixture {
 protected:
  static void SetUpTestSuite() {
    bus_ = new AppPrivateBus;
    // Set before the keyring daemon and the first model, so that keyring calls in this process go
    // to the private bus and not to the user's own session.
    qputenv("DBUS_SESSION_BUS_ADDRESS", bus_->address().toUtf8());
    keyring_ = new AppKeyringDaemon(bus_->address());
  }
  static void TearDownTestSuite() {
    // The daemon lives on the bus, so it goes first.
    delete keyring_;
    delete bus_;
  }
  // Keyring reads and listings still under way end before the keyring
  // daemon and the process do.
  void TearDown() override {
    // Must come before the wait: a worker still held at the gate would never finish, and the wait
    // would run its full ten seconds and fail.
    gate_->release();
    EXPECT_TRUE(sorvoBackgroundPool().waitForDone(10000));
  }

  // A model over the real keyring, whose listings pass the gate.
  std::unique_ptr<SorvoModel> makeFormModel(SorvoTokenStore tokens = SorvoTokenStore::keyring()) {
    SorvoModelEnvironment env = environment();
    env.tokens = std::move(tokens);
    // The lambda holds its own share of the gate, so a listing that outlives the model still has a
    // valid mutex to wait on.
    env.work.sqliteTables = [gate = gate_](const std::string& path) {
      {
        std::unique_lock lock(gate->mutex);
        // Counted before the wait, so that started shows a listing even while it is held.
        ++gate->started;
        // The predicate is tested before sleeping and after each wake-up, so an unheld path does
        // not block and a spurious wake-up lets nothing through. The lock ends with this block, so
        // the listing itself runs outside it and others can run beside it.
        gate->released.wait(lock, [&] { return gate->open || path != gate->heldPath; });
      }
      return SorvoConnectors::sqliteTables(path);
    };
    auto model = makeModel(std::move(env));
    // Gives the model an open draft, which setSource and the inspector's binding work on.
    model->create();
    return model;
  }
  std::unique_ptr<SorvoInspector> inspect(SorvoModel& model) {
    auto inspector = std::make_unique<SorvoInspector>(
        model, SorvoDraftBinding::openDraft(model), SorvoTextBinding{[] { return QString(); }, [](const QString&) {}},
        SorvoStage::source(), SorvoInspectorActions{}, defaults_);
    inspector->resize(292, 700);
    // Needed for the isVisible checks, which are false for any widget whose window is not shown.
    inspector->show();
    return inspector;
  }
  static SorvoSourceForm* form(SorvoInspector& inspector) {
    auto* f = inspector.findChild<SorvoSourceForm*>("sourceForm");
    EXPECT_NE(f, nullptr);
    return f;
  }
  template <class T>
  static T* child(QWidget& parent, const char* name) {
    auto* found = parent.findChild<T*>(name);
    // EXPECT rather than ASSERT, because ASSERT cannot be used in a function that returns a value.
    // A missing widget is reported by name, but null is still returned to the caller.
    EXPECT_NE(found, nullptr) << name;
    return found;
  }
  static void chooseKind(SorvoInspector& inspector, int index) {
    // Clicks the real segment: 0 is File, 1 is API and 2 is SQLite. A click that changes the kind
    // also resets other source fields, unlike setSource.
    QTest::mouseClick(child<TarvikSegmentedControl>(inspector, "connectorPicker")->segment(index), Qt::LeftButton);
  }
  static bool visible(QWidget& parent, const char* name) {
    auto* w = parent.findChild<QWidget*>(name);
    // A widget that does not exist counts as hidden. isVisibleTo also takes into account hidden
    // rows and groups between the widget and the parent.
    return w != nullptr && w->isVisibleTo(&parent);
  }
  std::filesystem::path database(const std::string& name, const std::vector<std::string>& tables) {
    const auto path = scratch(name);
    sqlite3* db = nullptr;
    sqlite3_open(path.c_str(), &db);
    for (const auto& table : tables) {
      // The double quotes allow table names with spaces, "&" or "<", but a name must not itself
      // contain a double quote.
      const std::string sql = "CREATE TABLE \"" + table + "\" (a TEXT); INSERT INTO \"" + table + "\" VALUES ('x');";
      sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr);
    }
    sqlite3_close(db);
    return path;
  }
  void setSource(SorvoModel& model, const std::function<void(SorvoSource&)>& change) {
    // Writes just the fields that change touches, with none of the resets a click on another kind
    // brings. That is how tests set kind, location and table together.
    editDraft(model, [&](SorvoPipeline& p) { change(p.source); });
  }
  bool idle(SorvoSourceForm& f) {
    // Both flags have to be down at the same moment, since a form can have a keyring call and a
    // listing under way together.
    return waitFor([&] { return !f.secretCallRunning() && !f.listingRunning(); });
  }

  TarvikDefaults defaults_{scratch("settings.json")};
  // New for each test, so a gate opened by one test is shut again for the next.
  std::shared_ptr<ListingGate> gate_ = std::make_shared<ListingGate>();
  static AppPrivateBus* bus_;
  static AppKeyringDaemon* keyring_;
};

AppPrivateBus* SourceFormTest::bus_ = nullptr;
AppKeyringDaemon* SourceFormTest::keyring_ = nullptr;

TEST_F(SourceFormTest, RowsFollowTheKindAndTheFormat) {
  struct Case {
    const char* what;
    int segment;
    SorvoFormat format;
    bool url, token, file, database, table, formatRow, arrayKey;
  };
  // The array key row needs both a kind with a format and JSON as that format. SQLite has no
  // format row, so the csv in its case has no visible effect.
  const Case cases[] = {
      {"file csv", 0, SorvoFormat::csv, false, false, true, false, false, true, false},
      {"file json", 0, SorvoFormat::json, false, false, true, false, false, true, true},
      {"file tsv", 0, SorvoFormat::tsv, false, false, true, false, false, true, false},
      {"http json", 1, SorvoFormat::json, true, true, false, false, false, true, true},
      {"http csv", 1, SorvoFormat::csv, true, true, false, false, false, true, false},
      {"sqlite", 2, SorvoFormat::csv, false, false, false, true, true, false, false},
  };
  auto model = makeFormModel();
  auto inspector = inspect(*model);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Kind before format: switching the kind sets a format of its own, so the other order would
    // lose the one under test. For "http csv" the click sets JSON and the next line then sets CSV.
    chooseKind(*inspector, c.segment);
    setSource(*model, [&](SorvoSource& s) { s.format = c.format; });
    EXPECT_EQ(visible(*inspector, "sourceURLField"), c.url);
    EXPECT_EQ(visible(*inspector, "tokenGroup"), c.token);
    EXPECT_EQ(visible(*inspector, "sourceFileChoice"), c.file);
    EXPECT_EQ(visible(*inspector, "sourceDatabaseChoice"), c.database);
    EXPECT_EQ(visible(*inspector, "tablePicker"), c.table);
    EXPECT_EQ(visible(*inspector, "formatPicker"), c.formatRow);
    EXPECT_EQ(visible(*inspector, "arrayKeyRow"), c.arrayKey);
  }
  // The array key is marked optional; the URL is not.
  chooseKind(*inspector, 1);
  const auto texts = [](QWidget* row) {
    QStringList all;
    for (auto* l : row->findChildren<QLabel*>()) all << l->text();
    return all;
  };
  EXPECT_TRUE(texts(child<QWidget>(*inspector, "arrayKeyRow")).contains("Optional"));
  EXPECT_TRUE(texts(child<QWidget>(*inspector, "arrayKeyRow")).contains("Array key"));
  // The field's parent widget is its row, so this looks at the labels beside the URL.
  EXPECT_FALSE(texts(child<QLineEdit>(*inspector, "sourceURLField")->parentWidget()).contains("Optional"));
  EXPECT_EQ(child<QLineEdit>(*inspector, "sourceURLField")->placeholderText(), "https://…");
  EXPECT_EQ(child<QLineEdit>(*inspector, "arrayKeyField")->placeholderText(), "e.g. results");
  auto* formats = child<QComboBox>(*inspector, "formatPicker");
  ASSERT_EQ(formats->count(), 3);
  EXPECT_EQ(formats->itemText(0), "CSV");
  EXPECT_EQ(formats->itemText(1), "JSON");
  EXPECT_EQ(formats->itemText(2), "TSV");
  auto* connector = child<TarvikSegmentedControl>(*inspector, "connectorPicker");
  EXPECT_EQ(connector->segment(0)->text(), "File");
  EXPECT_EQ(connector->segment(1)->text(), "API");
  EXPECT_EQ(connector->segment(2)->text(), "SQLite");
  EXPECT_EQ(connector->accessibleName(), "Origin connector");
}

TEST_F(SourceFormTest, FieldsWriteTheDraftAndKindChangesGoThroughTheModel) {
  auto model = makeFormModel();
  const std::string csv = writeFile("orders.csv", kOrders).string();
  setSource(*model, [&](SorvoSource& s) { s.location = csv; });
  auto inspector = inspect(*model);
  chooseKind(*inspector, 1);
  EXPECT_EQ(model->draft()->source.kind, SorvoSourceKind::http);
  EXPECT_EQ(model->draft()->source.location, "");
  EXPECT_EQ(model->draft()->source.format, SorvoFormat::json);
  QTest::keyClicks(child<QLineEdit>(*inspector, "sourceURLField"), "https://api.example.com/x");
  EXPECT_EQ(model->draft()->source.location, "https://api.example.com/x");
  QTest::keyClicks(child<QLineEdit>(*inspector, "arrayKeyField"), "results");
  EXPECT_EQ(model->draft()->source.arrayKey, "results");
  auto* formats = child<QComboBox>(*inspector, "formatPicker");
  // setCurrentIndex alone does not emit activated, the signal for a user's choice, so it is sent
  // by hand. Index 2 is TSV.
  formats->setCurrentIndex(2);
  emit formats->activated(2);
  EXPECT_EQ(model->draft()->source.format, SorvoFormat::tsv);
  EXPECT_FALSE(visible(*inspector, "arrayKeyRow"));
  // The draft holds TSV and the array key "results" here, so CSV and an empty key show that the
  // switch reset both.
  chooseKind(*inspector, 0);
  EXPECT_EQ(model->draft()->source.format, SorvoFormat::csv);
  EXPECT_EQ(model->draft()->source.arrayKey, "");
}

TEST_F(SourceFormTest, ChoosingTheKindAlreadyChosenKeepsThePreview) {
  const SorvoPipeline p = validatedFilePipeline("orders");
  seed({p});
  auto model = makeFormModel();
  // Opens the seeded pipeline in place of the empty draft that makeFormModel created.
  model->select(p.id);
  model->validate();
  ASSERT_TRUE(waitFor([&] { return model->preview() != nullptr; }));
  auto inspector = inspect(*model);
  // A click on the current kind must not count as a switch, which would clear the location and
  // drop the preview. The click on SQLite further down shows that a real switch does drop it.
  chooseKind(*inspector, 0);
  EXPECT_NE(model->preview(), nullptr);
  EXPECT_TRUE(model->previewMatchesSource());
  EXPECT_EQ(model->draft()->source.location, p.source.location);
  chooseKind(*inspector, 2);
  EXPECT_EQ(model->preview(), nullptr);
}

TEST_F(SourceFormTest, StoringAndRemovingATokenInTheKeyring) {
  ASSERT_TRUE(keyring_->ready());
  auto model = makeFormModel();
  auto inspector = inspect(*model);
  chooseKind(*inspector, 1);
  SorvoSourceForm* f = form(*inspector);
  // The switch to API may start a keyring lookup, and the store button is off while a keyring call
  // runs, so the button checks below need it finished.
  ASSERT_TRUE(idle(*f));
  auto* group = child<TarvikDisclosureGroup>(*inspector, "tokenGroup");
  EXPECT_FALSE(group->isExpanded());
  EXPECT_EQ(group->header()->text(), "Authentication");
  group->setExpanded(true);
  auto* field = child<QLineEdit>(*inspector, "tokenField");
  auto* store = child<QPushButton>(*inspector, "storeTokenButton");
  auto* remove = child<QPushButton>(*inspector, "removeTokenButton");
  EXPECT_EQ(field->echoMode(), QLineEdit::Password);
  EXPECT_FALSE(store->isEnabled());
  EXPECT_FALSE(remove->isVisible());
  QTest::keyClicks(field, " ");
  EXPECT_TRUE(store->isEnabled());  // a single space is a token
  field->selectAll();
  QTest::keyClick(field, Qt::Key_Backspace);
  EXPECT_FALSE(store->isEnabled());

  // A successful store puts a new id in the draft, so a changed id is the sign that it went
  // through.
  const std::string before = model->draft()->source.credentialID;
  // Outer spaces, "&" and a tag are there to catch trimming or any reading of the token as markup
  // or a mnemonic.
  const std::string token = "  s3cr&t <b> value ";
  QTest::keyClicks(field, QString::fromStdString(token));
  QTest::mouseClick(store, Qt::LeftButton);
  // Checked before the event loop runs again, so the call's answer cannot have arrived yet.
  EXPECT_FALSE(store->isEnabled());  // while the keyring is asked
  ASSERT_TRUE(waitFor([&] { return model->draft()->source.credentialID != before; }));
  ASSERT_TRUE(idle(*f));
  const std::string stored = model->draft()->source.credentialID;
  // Equal to its own upper-case form, so the id contains no lower-case hex digit.
  EXPECT_EQ(QString::fromStdString(stored), QString::fromStdString(stored).toUpper());
  EXPECT_TRUE(SorvoUUID::parse(stored).has_value());
  // Read from the keyring directly by id, without going through the form.
  EXPECT_EQ(SorvoCredentials::get(stored), token);  // as typed, never trimmed
  EXPECT_EQ(field->text(), "");
  EXPECT_EQ(group->header()->text(), "Token stored");
  EXPECT_TRUE(remove->isVisible());
  EXPECT_EQ(model->failure(), "");
  // The token is nowhere but the keyring: not in the library, not on any
  // widget's name or tooltip.
  ASSERT_TRUE(model->saveDraft());
  std::ifstream library(root() / "library.json");
  const std::string saved((std::istreambuf_iterator<char>(library)), {});
  EXPECT_EQ(saved.find("s3cr"), std::string::npos);
  for (auto* w : inspector->findChildren<QWidget*>()) {
    EXPECT_FALSE(w->toolTip().contains("s3cr")) << w->objectName().toStdString();
    EXPECT_FALSE(w->accessibleName().contains("s3cr")) << w->objectName().toStdString();
  }

  QTest::mouseClick(remove, Qt::LeftButton);
  // Removing also gives the draft another id, so the old one is kept for looking up the deleted
  // entry.
  ASSERT_TRUE(waitFor([&] { return model->draft()->source.credentialID != stored; }));
  ASSERT_TRUE(idle(*f));
  EXPECT_EQ(SorvoCredentials::get(stored), std::nullopt);
  EXPECT_EQ(group->header()->text(), "Authentication");
  EXPECT_FALSE(remove->isVisible());
}

TEST_F(SourceFormTest, AStoredTokenIsFoundWhenTheFormOpens) {
  ASSERT_TRUE(keyring_->ready());
  auto model = makeFormModel();
  const std::string id = SorvoUUID::random().text();
  // The secret comes first and the id second. It is stored before the inspector exists, so the
  // form has to find it by itself.
  SorvoCredentials::set("token", id);
  setSource(*model, [&](SorvoSource& s) {
    s.kind = SorvoSourceKind::http;
    s.credentialID = id;
  });
  auto inspector = inspect(*model);
  ASSERT_TRUE(idle(*form(*inspector)));
  EXPECT_EQ(child<TarvikDisclosureGroup>(*inspector, "tokenGroup")->header()->text(), "Token stored");
  // Another kind knows no token.
  chooseKind(*inspector, 0);
  // Coming back to API must look the token up again, so the credential id has to survive both
  // clicks.
  chooseKind(*inspector, 1);
  ASSERT_TRUE(idle(*form(*inspector)));
  EXPECT_EQ(child<TarvikDisclosureGroup>(*inspector, "tokenGroup")->header()->text(), "Token stored");
}

TEST_F(SourceFormTest, AFailedStoreOrRemoveKeepsTokenIdAndState) {
  // Declared before the model, so it outlives it. The store keeps referring to this object, which
  // is why changing failing later takes effect.
  ModelFakeTokens fake;
  auto model = makeFormModel(fake.store());
  auto inspector = inspect(*model);
  chooseKind(*inspector, 1);
  SorvoSourceForm* f = form(*inspector);
  ASSERT_TRUE(idle(*f));
  child<TarvikDisclosureGroup>(*inspector, "tokenGroup")->setExpanded(true);
  QTest::keyClicks(child<QLineEdit>(*inspector, "tokenField"), "abc");
  QTest::mouseClick(child<QPushButton>(*inspector, "storeTokenButton"), Qt::LeftButton);
  ASSERT_TRUE(idle(*f));
  // The id from the one store that worked; the failed calls below must leave it in place.
  const std::string id = model->draft()->source.credentialID;
  fake.failing = true;
  QTest::keyClicks(child<QLineEdit>(*inspector, "tokenField"), "second");
  QTest::mouseClick(child<QPushButton>(*inspector, "storeTokenButton"), Qt::LeftButton);
  ASSERT_TRUE(idle(*f));
  EXPECT_EQ(model->failure(), "Could not store token in the keyring.");
  // The typed token stays in the field after a failure, so the user can try again without typing
  // it anew.
  EXPECT_EQ(child<QLineEdit>(*inspector, "tokenField")->text(), "second");
  EXPECT_EQ(model->draft()->source.credentialID, id);
  EXPECT_EQ(child<TarvikDisclosureGroup>(*inspector, "tokenGroup")->header()->text(), "Token stored");
  EXPECT_FALSE(model->failure().contains("second"));

  // Clears the banner, so the message checked next can come only from the failed removal.
  model->setFailure("");
  QTest::mouseClick(child<QPushButton>(*inspector, "removeTokenButton"), Qt::LeftButton);
  ASSERT_TRUE(idle(*f));
  EXPECT_EQ(model->failure(), "Could not store token in the keyring.");  // the fake's one message
  EXPECT_EQ(model->draft()->source.credentialID, id);
  EXPECT_TRUE(child<QPushButton>(*inspector, "removeTokenButton")->isVisible());

  // Once the keyring answers again, the banner of the failed call goes;
  // a failure from elsewhere would stay.
  fake.failing = false;
  // The field still holds "second" from the failed attempt, so the button is enabled without more
  // typing.
  QTest::mouseClick(child<QPushButton>(*inspector, "storeTokenButton"), Qt::LeftButton);
  ASSERT_TRUE(idle(*f));
  EXPECT_EQ(model->failure(), "");
  EXPECT_NE(model->draft()->source.credentialID, id);
  // This message does not come from a keyring call, so the successful removal below must leave it
  // standing.
  model->setFailure("Something else failed.");
  QTest::mouseClick(child<QPushButton>(*inspector, "removeTokenButton"), Qt::LeftButton);
  ASSERT_TRUE(idle(*f));
  EXPECT_EQ(model->failure(), "Something else failed.");
}

TEST_F(SourceFormTest, TablesAreListedInNameOrderWithAMissingSavedTableFirst) {
  const auto db = database("shop.sqlite", {"orders", "Customers", "archive & old", "<b>x</b>"});
  struct Case {
    const char* what;
    std::string location;
    std::string table;
    QStringList items;
  };
  // Names sort by character code, not by letter alone: "<" comes before "C", and capitals come
  // before small letters. A saved table that is not in the listing stays as the first row, so
  // "sales" leads the four real ones, and "t" stands alone when the file cannot be listed. "Choose
  // table" appears only while no table is saved.
  const Case cases[] = {
      {"no file", "", "", {"Choose table"}},
      {"chosen table", db.string(), "orders", {"<b>x</b>", "Customers", "archive & old", "orders"}},
      {"no table yet", db.string(), "", {"Choose table", "<b>x</b>", "Customers", "archive & old", "orders"}},
      {"saved table gone", db.string(), "sales", {"sales", "<b>x</b>", "Customers", "archive & old", "orders"}},
      {"not a database", writeFile("notes.sqlite", "just text").string(), "", {"Choose table"}},
      {"no such file", scratch("missing.sqlite").string(), "t", {"t"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto model = makeFormModel();
    // Set in one edit before the form opens. Clicking the SQLite segment instead would reset
    // source fields.
    setSource(*model, [&](SorvoSource& s) {
      s.kind = SorvoSourceKind::sqlite;
      s.location = c.location;
      s.table = c.table;
    });
    auto inspector = inspect(*model);
    ASSERT_TRUE(idle(*form(*inspector)));
    auto* picker = child<QComboBox>(*inspector, "tablePicker");
    QStringList items;
    for (int i = 0; i < picker->count(); ++i) items << picker->itemText(i);
    EXPECT_EQ(items, c.items);
    // Rows are matched by their data, which holds the table name, so the check does not depend on
    // the label.
    EXPECT_EQ(picker->currentIndex(), picker->findData(QString::fromStdString(c.table)));
    EXPECT_EQ(model->failure(), "");  // a failed listing says nothing
  }
}

TEST_F(SourceFormTest, AVeryLongTableNameKeepsTheFormNarrow) {
  const std::string name(10'000, 't');
  const auto db = database("long.sqlite", {name});
  auto model = makeFormModel();
  setSource(*model, [&](SorvoSource& s) {
    s.kind = SorvoSourceKind::sqlite;
    s.location = db.string();
    s.table = name;
  });
  auto inspector = inspect(*model);
  ASSERT_TRUE(idle(*form(*inspector)));
  auto* picker = child<QComboBox>(*inspector, "tablePicker");
  // The saved table is in the listing, so there is neither a placeholder nor a second row for it.
  ASSERT_EQ(picker->count(), 1);
  EXPECT_EQ(picker->itemText(0).size(), 10'000);
  // A combo box normally asks for the width of its longest item; here the minimum must stay within
  // the inspector's width although the item keeps its full text.
  EXPECT_LE(form(*inspector)->minimumSizeHint().width(), SorvoInspector::kWidth);
}

TEST_F(SourceFormTest, ChoosingATableWritesItsName) {
  const auto db = database("shop.sqlite", {"a&b", "b"});
  auto model = makeFormModel();
  setSource(*model, [&](SorvoSource& s) {
    s.kind = SorvoSourceKind::sqlite;
    s.location = db.string();
  });
  auto inspector = inspect(*model);
  ASSERT_TRUE(idle(*form(*inspector)));
  auto* picker = child<QComboBox>(*inspector, "tablePicker");
  // Found by data, because the draft must get the raw name "a&b" whatever the label looks like.
  const int index = picker->findData("a&b");
  ASSERT_GE(index, 0);
  picker->setCurrentIndex(index);
  emit picker->activated(index);
  EXPECT_EQ(model->draft()->source.table, "a&b");
}

TEST_F(SourceFormTest, ASlowOlderListingNeverOverwritesANewerOne) {
  const auto slow = database("slow.sqlite", {"old"});
  const auto fast = database("fast.sqlite", {"new"});
  gate_->heldPath = slow.string();
  auto model = makeFormModel();
  setSource(*model, [&](SorvoSource& s) {
    s.kind = SorvoSourceKind::sqlite;
    s.location = slow.string();
  });
  auto inspector = inspect(*model);
  // Makes sure the older listing is already held in a worker before the newer one starts.
  ASSERT_TRUE(waitFor([&] { return gate_->started == 1; }));
  setSource(*model, [&](SorvoSource& s) { s.location = fast.string(); });
  // Idle is reached while the older listing is still held, so listingRunning must follow the
  // newest listing alone.
  ASSERT_TRUE(idle(*form(*inspector)));
  auto* picker = child<QComboBox>(*inspector, "tablePicker");
  // No table is saved, so "Choose table" is row 0 and the one real table is row 1.
  ASSERT_EQ(picker->findText("new"), 1);

  gate_->release();  // the older listing ends now, and its answer arrives
  ASSERT_TRUE(appDeliverBackgroundResults());
  EXPECT_LT(picker->findText("old"), 0);
  EXPECT_GE(picker->findText("new"), 0);
}

TEST_F(SourceFormTest, SwitchingAwayFromSQLiteDropsItsListing) {
  const auto db = database("shop.sqlite", {"orders"});
  gate_->heldPath = db.string();
  auto model = makeFormModel();
  setSource(*model, [&](SorvoSource& s) {
    s.kind = SorvoSourceKind::sqlite;
    s.location = db.string();
  });
  auto inspector = inspect(*model);
  ASSERT_TRUE(waitFor([&] { return gate_->started == 1; }));
  // Back to SQLite with the same file, so only the kind was away.
  setSource(*model, [&](SorvoSource& s) { s.kind = SorvoSourceKind::file; });
  gate_->release();
  // The held answer is delivered while the kind is File, and this is where the form must drop it.
  ASSERT_TRUE(appDeliverBackgroundResults());
  setSource(*model, [&](SorvoSource& s) { s.kind = SorvoSourceKind::sqlite; });
  auto* picker = child<QComboBox>(*inspector, "tablePicker");
  // Checked without waiting. The switch back may start a new listing, but its answer has had no
  // chance to be delivered, so "orders" could be here only if the older answer had been kept.
  EXPECT_LT(picker->findText("orders"), 0);
}

TEST_F(SourceFormTest, ClosingMidListingNeitherWaitsNorCrashes) {
  const auto db = database("shop.sqlite", {"orders"});
  gate_->heldPath = db.string();
  auto model = makeFormModel();
  setSource(*model, [&](SorvoSource& s) {
    s.kind = SorvoSourceKind::sqlite;
    s.location = db.string();
  });
  auto inspector = inspect(*model);
  ASSERT_TRUE(waitFor([&] { return gate_->started == 1; }));
  // The gate opens only on the next line, so a destructor that waited for the worker would hang
  // here.
  inspector.reset();  // returns at once although the listing is held
  gate_->release();
  // The late answer finds no form; the model and the draft are untouched.
  ASSERT_TRUE(appDeliverBackgroundResults());
  EXPECT_EQ(model->draft()->source.location, db.string());
}

}  // namespace
