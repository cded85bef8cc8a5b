#pragma once

#include <QString>
#include <QWidget>

#include <cstdint>
#include <string>

#include "sorvo_credentials.h"
#include "engine_work.h"

class QComboBox;
class QLineEdit;
class QPushButton;
class SorvoFileChoice;
class SorvoModel;
class TarvikDisclosureGroup;
class TarvikSegmentedControl;
struct SorvoInspectorContext;

// The origin stage's form: connector, file or URL, SQLite table, input
// format, JSON array key, and the bearer token of an HTTP source kept in
// the Secret Service under the source's credential id (the pipeline holds
// only that id).
//
// Two tasks keep the form's view state (in `context`) current, each
// restarted when its key changes: whether a token is stored (key: kind and
// credential id) and the table names of a SQLite file (key: location).
// Both run off the main thread and come back as queued calls to this form,
// so a closed form drops them and the main thread never waits on a
// Secret Service unlock prompt or a locked database. `model` and `context`
// must outlive the form. Main thread only.
class SorvoSourceForm : public QWidget {
  Q_OBJECT

 public:
  SorvoSourceForm(SorvoModel& model, SorvoInspectorContext& context, QWidget* parent = nullptr);

  // "Store token" and "Remove".
  void storeToken();
  void removeToken();

  // A Secret Service call of this form is under way.
  bool secretCallRunning() const { return secretCalls_ > 0; }
  // A table listing of this form is under way.
  bool listingRunning() const { return listing_; }

 private:
  void draftChanged();
  void render();
  void renderTables();
  void startTokenPresence();
  void startTableListing();
  void showFailure(const std::string& error);
  void clearOwnFailure();

  SorvoModel& model_;
  SorvoInspectorContext& context_;
  SorvoTokenStore tokens_;
  SorvoEngineWork work_;

  TarvikSegmentedControl* connector_;
  QWidget* httpRows_;
  QLineEdit* url_;
  TarvikDisclosureGroup* tokenGroup_;
  QLineEdit* tokenField_;
  QPushButton* store_;
  QPushButton* remove_;
  SorvoFileChoice* fileChoice_;
  SorvoFileChoice* databaseChoice_;
  QWidget* tableRow_;
  QComboBox* tablePicker_;
  QWidget* formatRows_;
  QComboBox* formatPicker_;
  QWidget* arrayKeyRow_;
  QLineEdit* arrayKey_;

  QString shownFailure_;  // the failure text this form's last keyring call set
  std::string tokenKey_;
  std::string tableKey_;
  bool keysSeen_ = false;
  std::uint64_t tokenRun_ = 0;
  std::uint64_t tableRun_ = 0;
  int secretCalls_ = 0;
  bool listing_ = false;
};
