/*
 * Edits where a pipeline reads its data: the connector, the location, an optional token, and the
 * table or format. Controls write to the draft, and the model's draftChanged signal brings the
 * form back to draftChanged(), which starts a token lookup or a table listing when their keys
 * changed and then calls render(). Token and table calls run in the background; run counters let
 * late answers to superseded lookups be ignored, and secretCalls_ keeps the token buttons off
 * while a keyring call is pending. The typed token lives only in the shared context, never in the
 * draft.
 */
#include "SorvoInspector/source_form.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <array>
#include <optional>
#include <vector>

#include "Editor/sorvo_labels.h"
#include "SorvoInspector/inspector_context.h"
#include "SorvoInspector/inspector_fields.h"
#include "background_task.h"
#include "sorvo/uuid.h"
#include "sorvo_model.h"
#include "tarvik_ui/accessibility.h"
#include "tarvik_ui/binding.h"
#include "tarvik_ui/buttons.h"
#include "tarvik_ui/disclosure_group.h"
#include "tarvik_ui/plain_text.h"
#include "tarvik_ui/segmented_control.h"
#include "tarvik_ui/window_chrome.h"

namespace {

// The order is shared by the connector's segments, the index its handler receives and indexOf().
// Reordering here moves all three together; adding a kind also needs a case in kindRaw() and a
// look at the visibility rules in render().
constexpr std::array<SorvoSourceKind, 3> kKinds{SorvoSourceKind::file, SorvoSourceKind::http,
                                                 SorvoSourceKind::sqlite};
constexpr std::array<SorvoFormat, 3> kFormats{SorvoFormat::csv, SorvoFormat::json, SorvoFormat::tsv};

// A kind missing from the table falls back to the first segment, so the picker always gets a valid
// index.
int indexOf(SorvoSourceKind kind) {
  for (std::size_t i = 0; i < kKinds.size(); ++i) {
    if (kKinds[i] == kind) return static_cast<int>(i);
  }
  return 0;
}

// The same lookup for formats, with CSV at index 0 as the fallback: JSON gives 1 and TSV gives 2.
int indexOf(SorvoFormat format) {
  for (std::size_t i = 0; i < kFormats.size(); ++i) {
    if (kFormats[i] == format) return static_cast<int>(i);
  }
  return 0;
}

// Gives each kind a distinct prefix for the key that draftChanged() compares. The return after the
// switch covers a value outside the enum.
std::string kindRaw(SorvoSourceKind kind) {
  switch (kind) {
    case SorvoSourceKind::file: return "file";
    case SorvoSourceKind::http: return "http";
    case SorvoSourceKind::sqlite: return "sqlite";
  }
  return "file";
}

// A picker with its title before it, as a form row.
QWidget* titledPicker(const QString& title, QComboBox* picker, QWidget* parent) {
  auto* row = new QWidget(parent);
  auto* layout = new QHBoxLayout(row);
  layout->setContentsMargins(0, 0, 0, 0);
  QLabel* label = TarvikPlainText::label(title, row);
  // The picker becomes the label's buddy, so a shortcut in the label would move the focus to it.
  label->setBuddy(picker);
  layout->addWidget(label);
  picker->setParent(row);
  // Names come from the user's database: a long one must not widen the
  // inspector, so the pop-up shows it and the closed picker cuts it.
  picker->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
  // Together with the size policy above, this makes the closed picker ask for about eight
  // characters of width, whatever its items hold; the layout's stretch then gives it the rest of
  // the row.
  picker->setMinimumContentsLength(8);
  layout->addWidget(picker, 1);
  TarvikAccessibility::setLabel(picker, title);
  return row;
}

}  // namespace

SorvoSourceForm::SorvoSourceForm(SorvoModel& model, SorvoInspectorContext& context, QWidget* parent)
    : QWidget(parent),
      model_(model),
      context_(context),
      tokens_(model.environment().tokens),
      work_(model.environment().work) {
  setObjectName(QStringLiteral("sourceForm"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(18);

  // 1. Connector.
  connector_ = new TarvikSegmentedControl(QStringLiteral("Connector"), this);
  connector_->setObjectName(QStringLiteral("connectorPicker"));
  for (SorvoSourceKind kind : kKinds) connector_->addSegment(SorvoLabels::shortTitle(kind), SorvoLabels::symbol(kind));
  TarvikAccessibility::setLabel(connector_, QStringLiteral("Origin connector"));
  TarvikAccessibility::setHelp(connector_, QStringLiteral("Origin connector"));
  connect(connector_, &TarvikSegmentedControl::chosen, this, [this](int index) {
    if (index < 0 || index >= static_cast<int>(kKinds.size())) return;
    // The model decides; the picker shows what the draft then holds.
    model_.chooseSourceKind(kKinds[static_cast<std::size_t>(index)]);
    // Rendered here as well because a choice that leaves the draft unchanged may bring no
    // draftChanged signal, and the picker would go on showing the segment the user clicked.
    render();
  });
  column->addWidget(connector_);

  // 2. Location: the URL and the token for http, a file chooser otherwise.
  httpRows_ = new QWidget(this);
  auto* httpColumn = new QVBoxLayout(httpRows_);
  httpColumn->setContentsMargins(0, 0, 0, 0);
  httpColumn->setSpacing(18);
  url_ = new QLineEdit;
  url_->setObjectName(QStringLiteral("sourceURLField"));
  url_->setPlaceholderText(QStringLiteral("https://…"));
  tarvikControlFocus(url_);
  TarvikBinding::text(
      url_, [this] { return QString::fromStdString(context_.pipe.get().source.location); },
      [this](const QString& text) {
        // Each edit changes the location and so the table key in draftChanged(), but
        // startTableListing() returns at once for an http source, so typing a URL lists nothing.
        context_.pipe.edit([&](SorvoPipeline& p) { p.source.location = text.toStdString(); });
      })
      ->refreshOn(&model_, &SorvoModel::draftChanged);
  httpColumn->addWidget(SorvoInspectorFields::field(QStringLiteral("URL"), false, url_, httpRows_));

  tokenGroup_ = new TarvikDisclosureGroup(QStringLiteral("Authentication"), httpRows_);
  tokenGroup_->setObjectName(QStringLiteral("tokenGroup"));
  auto* tokenContent = new QWidget;
  auto* tokenColumn = new QVBoxLayout(tokenContent);
  tokenColumn->setContentsMargins(0, 10, 0, 0);
  tokenColumn->setSpacing(10);
  tokenField_ = new QLineEdit(tokenContent);
  tokenField_->setObjectName(QStringLiteral("tokenField"));
  tokenField_->setPlaceholderText(QStringLiteral("Bearer token"));
  tokenField_->setEchoMode(QLineEdit::Password);
  // The field's name for screen readers is fixed: never the token.
  TarvikAccessibility::setLabel(tokenField_, QStringLiteral("Bearer token"));
  tarvikControlFocus(tokenField_);
  // textEdited reports only the user's typing, not setText() or clear(), so render() can write to
  // the field without coming back here. The render() call is what enables the store button after
  // the first character.
  connect(tokenField_, &QLineEdit::textEdited, this, [this](const QString& text) {
    context_.token = text;
    render();
  });
  tokenColumn->addWidget(tokenField_);
  auto* tokenButtons = new QHBoxLayout;
  store_ = TarvikButtons::bordered(QStringLiteral("Store token"), tokenContent);
  store_->setObjectName(QStringLiteral("storeTokenButton"));
  remove_ = TarvikButtons::bordered(QStringLiteral("Remove"), tokenContent);
  remove_->setObjectName(QStringLiteral("removeTokenButton"));
  connect(store_, &QPushButton::clicked, this, &SorvoSourceForm::storeToken);
  connect(remove_, &QPushButton::clicked, this, &SorvoSourceForm::removeToken);
  tokenButtons->addWidget(store_);
  tokenButtons->addWidget(remove_);
  tokenButtons->addStretch(1);
  tokenColumn->addLayout(tokenButtons);
  tokenGroup_->setContent(tokenContent);
  httpColumn->addWidget(tokenGroup_);
  column->addWidget(httpRows_);

  // Both choosers run the same model action; they are separate widgets because each has its own
  // symbol and object name, and render() shows the one that fits the kind.
  const auto pick = [this] { model_.pickFile(); };
  fileChoice_ = new SorvoFileChoice(QStringLiteral("Choose file…"), SorvoLabels::symbol(SorvoSourceKind::file), pick,
                                    this);
  fileChoice_->setObjectName(QStringLiteral("sourceFileChoice"));
  databaseChoice_ = new SorvoFileChoice(QStringLiteral("Choose file…"), SorvoLabels::symbol(SorvoSourceKind::sqlite),
                                        pick, this);
  databaseChoice_->setObjectName(QStringLiteral("sourceDatabaseChoice"));
  column->addWidget(fileChoice_);
  column->addWidget(databaseChoice_);

  // 3. The table of a SQLite file, or the format of the other kinds.
  tablePicker_ = new QComboBox;
  tablePicker_->setObjectName(QStringLiteral("tablePicker"));
  connect(tablePicker_, &QComboBox::activated, this, [this](int index) {
    // Reads the item's data, not its text: the placeholder shows "Choose table", which must never
    // be saved as a table name.
    const QString table = tablePicker_->itemData(index).toString();
    context_.pipe.edit([&](SorvoPipeline& p) { p.source.table = table.toStdString(); });
  });
  tableRow_ = titledPicker(QStringLiteral("Table"), tablePicker_, this);
  column->addWidget(tableRow_);

  formatRows_ = new QWidget(this);
  auto* formatColumn = new QVBoxLayout(formatRows_);
  formatColumn->setContentsMargins(0, 0, 0, 0);
  formatColumn->setSpacing(18);
  formatPicker_ = new QComboBox;
  formatPicker_->setObjectName(QStringLiteral("formatPicker"));
  for (SorvoFormat format : kFormats) formatPicker_->addItem(SorvoLabels::title(format));
  // activated comes only from the user, so the setCurrentIndex() call in render() does not write
  // the format back to the draft.
  connect(formatPicker_, &QComboBox::activated, this, [this](int index) {
    if (index < 0 || index >= static_cast<int>(kFormats.size())) return;
    context_.pipe.edit([&](SorvoPipeline& p) { p.source.format = kFormats[static_cast<std::size_t>(index)]; });
  });
  formatColumn->addWidget(titledPicker(QStringLiteral("Format"), formatPicker_, formatRows_));
  arrayKey_ = new QLineEdit;
  arrayKey_->setObjectName(QStringLiteral("arrayKeyField"));
  arrayKey_->setPlaceholderText(QStringLiteral("e.g. results"));
  tarvikControlFocus(arrayKey_);
  TarvikBinding::text(
      arrayKey_, [this] { return QString::fromStdString(context_.pipe.get().source.arrayKey); },
      [this](const QString& text) {
        context_.pipe.edit([&](SorvoPipeline& p) { p.source.arrayKey = text.toStdString(); });
      })
      ->refreshOn(&model_, &SorvoModel::draftChanged);
  arrayKeyRow_ = SorvoInspectorFields::field(QStringLiteral("Array key"), true, arrayKey_, formatRows_);
  arrayKeyRow_->setObjectName(QStringLiteral("arrayKeyRow"));
  formatColumn->addWidget(arrayKeyRow_);
  column->addWidget(formatRows_);

  connect(&model_, &SorvoModel::draftChanged, this, &SorvoSourceForm::draftChanged);
  // The first call is made by hand to start both lookups and fill the widgets. It has to stay
  // last, since render() touches every widget created above.
  draftChanged();
}

// Runs on every change to the draft, including each typed character, so the two background lookups
// start only when the part they depend on has changed. render() follows in all cases.
void SorvoSourceForm::draftChanged() {
  const SorvoSource source = context_.pipe.get().source;
  // The kind belongs in the key because startTokenPresence() sets hasToken to false for kinds
  // other than http. Going from file to http with the same id "k1" changes "filek1" to "httpk1",
  // and the token is looked up again.
  const std::string tokenKey = kindRaw(source.kind) + source.credentialID;
  const std::string& tableKey = source.location;
  // The first call must run both starts even when a key equals the member's initial value, as an
  // empty location could.
  const bool first = !keysSeen_;
  keysSeen_ = true;
  if (first || tokenKey != tokenKey_) {
    tokenKey_ = tokenKey;
    startTokenPresence();
  }
  if (first || tableKey != tableKey_) {
    tableKey_ = tableKey;
    startTableListing();
  }
  render();
}

// Finds out whether the keyring holds a token for the current credential id. Only the yes or no
// reaches the form; the token itself stays inside the background function.
void SorvoSourceForm::startTokenPresence() {
  // Counted up before the early return, so switching away from http also makes an answer still
  // under way out of date.
  const std::uint64_t run = ++tokenRun_;
  // A token typed for the previous kind or credential is dropped here, so it cannot be stored for
  // the new one by mistake.
  context_.token.clear();
  tokenField_->clear();
  const SorvoSource source = context_.pipe.get().source;
  if (source.kind != SorvoSourceKind::http) {
    context_.hasToken = false;
    return;
  }
  ++secretCalls_;
  // The background function gets copies of the getter and the id and does not capture `this`, so
  // it never reads the form or the draft from another thread.
  auto get = tokens_.get;
  sorvoRunInBackground<bool>(
      this, [get, id = source.credentialID] { return get(id).has_value(); },
      [this, run](SorvoTaskResult<bool> result) {
        // Lowered for outdated answers too. The count was raised when the call started, and
        // skipping it here would leave the token buttons disabled for good.
        --secretCalls_;
        // A newer key started its own run; this answer is about an old id.
        if (run == tokenRun_) context_.hasToken = result.value.value_or(false);  // a failed read is "no token"
        render();
      });
}

// Lists the tables of the SQLite file at the current location. The old names are cleared first, so
// during the listing the picker offers just the saved table or the placeholder.
void SorvoSourceForm::startTableListing() {
  const SorvoSource source = context_.pipe.get().source;
  if (source.kind != SorvoSourceKind::sqlite) return;  // the list stays as it was
  // Raised before the test for an empty location: clearing the path thereby cancels the answer of
  // a listing already running.
  const std::uint64_t run = ++tableRun_;
  context_.tables.clear();
  if (source.location.empty()) {
    listing_ = false;
    return;
  }
  listing_ = true;
  auto list = work_.sqliteTables;
  const std::string location = source.location;
  sorvoRunInBackground<std::vector<std::string>>(
      this, [list, location] { return list(location); },
      [this, run, location](SorvoTaskResult<std::vector<std::string>> result) {
        if (run != tableRun_) return;  // a newer location is being listed
        listing_ = false;
        // The run number alone is not enough. A change to another kind returns early without
        // raising it, so the kind and the location are compared with the draft as it is now.
        const SorvoSource now = context_.pipe.get().source;
        // A failed listing leaves the list empty and says nothing.
        if (!result.value || now.kind != SorvoSourceKind::sqlite || now.location != location) return;
        QStringList names;
        for (const auto& name : *result.value) names.push_back(QString::fromStdString(name));
        context_.tables = names;
        render();
      });
}

// Writes the token under a new random id and points the draft at that id only after the write
// succeeded. If it fails, the draft still names the old credential and the typed text is there for
// another try.
void SorvoSourceForm::storeToken() {
  // Repeats the conditions of the button's enabled state, so a second call while one is pending
  // does nothing.
  if (context_.token.isEmpty() || secretCalls_ > 0) return;
  const std::string id = SorvoUUID::random().text();
  const std::string token = context_.token.toStdString();  // as typed: never trimmed
  ++secretCalls_;
  render();
  auto set = tokens_.set;
  sorvoRunInBackground<bool>(
      this,
      [set, token, id] {
        set(token, id);
        return true;
      },
      [this, id](SorvoTaskResult<bool> result) {
        // Lowered before the result is examined, so both outcomes release the buttons: a failure
        // renders through showFailure(), a success at the end.
        --secretCalls_;
        if (!result.value) {
          // The typed token, the credential id and hasToken stay as they were.
          showFailure(result.error);
          return;
        }
        clearOwnFailure();
        // The new id also changes the token key, so the next draftChanged() clears the field and
        // reads the keyring again under that id.
        context_.pipe.edit([&](SorvoPipeline& p) { p.source.credentialID = id; });
        context_.token.clear();
        tokenField_->clear();
        context_.hasToken = true;
        render();
      });
}

// Writes an empty token under the current id, then gives the draft a new random id. Both the id
// and hasToken change only on success; after a failure the form still shows "Token stored" and the
// button can be pressed again.
void SorvoSourceForm::removeToken() {
  if (secretCalls_ > 0) return;
  const std::string id = context_.pipe.get().source.credentialID;
  ++secretCalls_;
  render();
  auto set = tokens_.set;
  sorvoRunInBackground<bool>(
      this,
      [set, id] {
        set("", id);
        return true;
      },
      [this](SorvoTaskResult<bool> result) {
        --secretCalls_;
        // The background function returns true whenever it finishes, so a missing value here means
        // the keyring call failed, and `error` holds the text to show.
        if (!result.value) {
          showFailure(result.error);
          return;
        }
        clearOwnFailure();
        context_.pipe.edit([&](SorvoPipeline& p) { p.source.credentialID = SorvoUUID::random().text(); });
        context_.hasToken = false;
        render();
      });
}

// Remembers the exact text handed to the model, which is how clearOwnFailure() later recognises
// this form's banner.
void SorvoSourceForm::showFailure(const std::string& error) {
  shownFailure_ = QString::fromStdString(error);
  model_.setFailure(shownFailure_);
  render();
}

void SorvoSourceForm::clearOwnFailure() {
  // A keyring call that now succeeds takes back the banner an earlier one
  // of this form raised (a cancelled unlock prompt, say); any other
  // failure stays.
  if (!shownFailure_.isEmpty() && model_.failure() == shownFailure_) model_.setFailure(QString());
  shownFailure_.clear();
}

// Sets every widget from the draft and the context, without starting lookups or editing the draft,
// so it may be called at any time and as often as needed.
void SorvoSourceForm::render() {
  const SorvoSource source = context_.pipe.get().source;
  const bool http = source.kind == SorvoSourceKind::http;
  const bool sqlite = source.kind == SorvoSourceKind::sqlite;
  connector_->setCurrentIndex(indexOf(source.kind));

  httpRows_->setVisible(http);
  // A long address reads from its start while the user is elsewhere.
  if (!url_->hasFocus() && !url_->isModified()) url_->setCursorPosition(0);
  tokenGroup_->setTitle(context_.hasToken ? QStringLiteral("Token stored") : QStringLiteral("Authentication"));
  tokenGroup_->setSymbol(context_.hasToken ? QStringLiteral("lock.fill") : QStringLiteral("lock"));
  // Written only when different, because setText() moves the cursor to the end and would disturb
  // typing in the middle of the token.
  if (tokenField_->text() != context_.token) tokenField_->setText(context_.token);
  store_->setEnabled(!context_.token.isEmpty() && secretCalls_ == 0);
  remove_->setVisible(context_.hasToken);
  remove_->setEnabled(secretCalls_ == 0);

  fileChoice_->setVisible(source.kind == SorvoSourceKind::file);
  databaseChoice_->setVisible(sqlite);
  const QString location = QString::fromStdString(source.location);
  fileChoice_->setValue(location);
  // Both choosers get the location even though at most one is visible, so a change of kind never
  // uncovers an old path.
  databaseChoice_->setValue(location);

  tableRow_->setVisible(sqlite);
  if (sqlite) renderTables();
  formatRows_->setVisible(!sqlite);
  formatPicker_->setCurrentIndex(indexOf(source.format));
  // The key names an array inside a JSON document, so the row needs the JSON format and a kind
  // other than SQLite. Hiding it leaves the stored key in the draft.
  arrayKeyRow_->setVisible(!sqlite && source.format == SorvoFormat::json);
}

// Brings the picker in line with the listed tables and the saved choice. With tables a and b and c
// saved, the items are c, a, b and index 0 is selected; with b saved they are a, b and index 1.
void SorvoSourceForm::renderTables() {
  const QString current = QString::fromStdString(context_.pipe.get().source.table);
  // Items: the saved table first when the file does not list it (so a
  // table that is gone still shows what the pipeline reads), then the
  // file's tables in their order. Each item's data is the table name.
  std::vector<std::pair<QString, QString>> items;
  if (!context_.tables.contains(current)) {
    items.emplace_back(current.isEmpty() ? QStringLiteral("Choose table") : current, current);
  }
  for (const QString& name : context_.tables) items.emplace_back(name, name);
  // The items are compared first and replaced only if something differs, so unrelated draft
  // changes do not empty a list the user may have open. A different count settles it without
  // looking at the items.
  bool same = tablePicker_->count() == static_cast<int>(items.size());
  for (int i = 0; same && i < tablePicker_->count(); ++i) {
    const auto& [text, value] = items[static_cast<std::size_t>(i)];
    same = tablePicker_->itemText(i) == text && tablePicker_->itemData(i).toString() == value;
  }
  if (!same) {
    tablePicker_->clear();
    for (const auto& [text, value] : items) tablePicker_->addItem(text, value);
  }
  // Searched by data, since the placeholder's text differs from its value. The saved table is
  // always among the items: either the file lists it or it was put first above.
  tablePicker_->setCurrentIndex(tablePicker_->findData(current));
}
