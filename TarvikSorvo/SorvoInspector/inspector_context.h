#pragma once

#include <QString>
#include <QStringList>

#include <functional>

#include "Editor/sorvo_stage.h"
#include "sorvo_draft_binding.h"

class SorvoModel;
class TarvikDefaults;

// A text owned by someone else, read and written through two functions (the
// editor's AI instruction, which outlives every inspector).
struct SorvoTextBinding {
  std::function<QString()> get;
  std::function<void(const QString&)> set;
};

// What one inspector hands to the forms it hosts. It lives exactly as long
// as its inspector, which is built afresh for every stage, so the source
// form's view state below starts again (empty token, no token stored, no
// tables) each time the origin is shown. Main thread only.
struct SorvoInspectorContext {
  SorvoModel& model;
  // The open draft; forms write simple fields through it.
  SorvoDraftBinding pipe;
  // The stage shown; fixed for the inspector's life.
  SorvoStage stage;
  // The editor's AI instruction, passed through to the AI panel unchanged.
  SorvoTextBinding instruction;
  // Opens the settings window (the AI panel's settings button); may be
  // empty, then the button does nothing.
  std::function<void()> openSettings;
  // The process's settings store holding the AI settings (sorvo_ai_settings.h).
  TarvikDefaults& settings;

  // The source form's view state.
  QString token;          // the bearer token being typed
  bool hasToken = false;  // a token is stored for the source's credential id
  QStringList tables;     // the table names of the chosen SQLite file

  // A preview, an AI request or a run of this draft is under way, or the
  // library is read-only. The inspector disables the source, destination,
  // schedule and rule forms while it holds; forms need not test it again.
  bool busy() const;
};
