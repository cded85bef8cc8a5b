#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <vector>

#include "sorvo_shot.h"

// One process's share of the screenshots: one fixture in one appearance.
struct SorvoShotRun {
  QString folder;      // where the pictures and "shots.txt" go
  QString appearance;  // "light" or "dark", the file names' last part
  SorvoShotFixture fixture = SorvoShotFixture::library;
  QStringList only;    // window names to take; empty: all
};

// Prepares the fixture in the running application, then takes each shot
// of that fixture in turn: hides the other windows, opens the shot's state,
// waits until the window it names is exposed and the posted events are
// through, grabs it and writes the PNG, and records "<file> <width>
// <height>" in "shots.txt" so the pictures can be checked against the
// window's size. Every wait wakes on what it waits for and is bounded; a
// shot that does not settle in time fails and the others still run. Ends
// the event loop with 0 when every shot was written, else 1.
class SorvoShotDriver : public QObject {
  Q_OBJECT
 public:
  SorvoShotDriver(SorvoAppParts& parts, SorvoShotRun run, QObject* parent = nullptr);

  void start();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void prepareLibrary();
  void next();
  void settled(int generation, QWidget* widget);
  void capture(int generation);
  void fail(const QString& why);
  void finish();
  QString shotName(const SorvoShot& shot) const;

  SorvoShotScene scene_;
  SorvoShotRun run_;
  std::vector<SorvoShot> shots_;
  std::size_t index_ = 0;
  int generation_ = 0;  // one per step; late calls from an ended step are dropped
  QPointer<QWidget> window_;
  QTimer deadline_;
  QStringList written_;
  int failures_ = 0;
  bool preparing_ = false;
};
