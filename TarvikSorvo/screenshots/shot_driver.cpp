#include "shot_driver.h"

#include <QApplication>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QPixmap>
#include <QWindow>

#include <cmath>
#include <cstdio>

namespace {

// Generous: the first preview of the fixture and the first paint of a
// window under a loaded machine fit many times over.
constexpr int kStepBoundMs = 60'000;

QSize windowPixels(QWidget* window) {
  const qreal ratio = window->devicePixelRatioF();
  return {int(std::lround(window->width() * ratio)), int(std::lround(window->height() * ratio))};
}

}  // namespace

SorvoShotDriver::SorvoShotDriver(SorvoAppParts& parts, SorvoShotRun run, QObject* parent)
    : QObject(parent), scene_(parts), run_(std::move(run)) {
  for (SorvoShot& shot : sorvoRegisteredShots()) {
    if (shot.fixture != run_.fixture) continue;
    if (!run_.only.isEmpty() && !run_.only.contains(shot.window)) continue;
    shots_.push_back(std::move(shot));
  }
  deadline_.setSingleShot(true);
  deadline_.setInterval(kStepBoundMs);
  connect(&deadline_, &QTimer::timeout, this, [this] {
    fail(preparing_ ? QStringLiteral("the fixture was not ready")
                    : QStringLiteral("%1 did not settle").arg(shotName(shots_[index_])));
  });
}

QString SorvoShotDriver::shotName(const SorvoShot& shot) const {
  return QStringLiteral("%1-%2-%3").arg(shot.window, shot.state, run_.appearance);
}

void SorvoShotDriver::start() {
  preparing_ = true;
  deadline_.start();
  if (run_.fixture == SorvoShotFixture::readOnly) {
    if (!scene_.model().readOnly()) return fail(QStringLiteral("the read-only fixture opened writable"));
    return next();
  }
  prepareLibrary();
}

// The example pipeline, previewed and then run once, stays open as the
// draft, as after a new user's first steps.
void SorvoShotDriver::prepareLibrary() {
  SorvoModel& model = scene_.model();
  const int generation = ++generation_;
  model.example();
  if (!model.draft()) return fail(QStringLiteral("the example pipeline was not made: ") + model.failure());
  model.validate();
  scene_.when(&model, &SorvoModel::workingChanged, [&model] { return !model.working(); }, [this, &model, generation] {
    if (generation != generation_) return;
    if (!model.preview()) return fail(QStringLiteral("the example preview failed: ") + model.failure());
    const SorvoUUID id = model.draft()->id;
    model.start(id);
    scene_.when(&model, &SorvoModel::runningChanged, [&model] { return model.running().empty(); },
                [this, &model, generation, id] {
                  if (generation != generation_) return;
                  for (const SorvoPipeline& pipeline : model.library().pipelines) {
                    if (pipeline.id == id && pipeline.lastSuccess()) return next();
                  }
                  fail(QStringLiteral("the example run failed: ") + model.failure());
                });
  });
}

void SorvoShotDriver::next() {
  preparing_ = false;
  if (index_ >= shots_.size()) return finish();
  const SorvoShot& shot = shots_[index_];
  const int generation = ++generation_;
  QWidget* main = scene_.mainWindow();
  for (QWidget* top : QApplication::topLevelWidgets()) {
    if (top != main && top->isVisible()) top->hide();
  }
  if (!main->isVisible()) main->show();
  // Only seen when the run fails: names the shot a crash happened in.
  std::fprintf(stderr, "screenshots: taking %s\n", qPrintable(shotName(shot)));
  deadline_.start();
  shot.open(scene_, [this, generation](QWidget* widget) {
    // A shot may settle from a signal; the driver hands on from the event
    // loop so the shot's own code has returned first.
    QPointer<QWidget> guarded(widget);
    QTimer::singleShot(0, this, [this, generation, guarded] { settled(generation, guarded.data()); });
  });
}

void SorvoShotDriver::settled(int generation, QWidget* widget) {
  if (generation != generation_) return;
  if (!widget) return fail(shotName(shots_[index_]) + QStringLiteral(": its window was not found"));
  QWidget* window = widget->window();
  if (!window->isVisible()) return fail(shotName(shots_[index_]) + QStringLiteral(": its window is not shown"));
  window_ = window;
  QWindow* handle = window->windowHandle();
  if (handle && handle->isExposed()) return capture(generation);
  // Woken by the window system's expose event once the window manager has
  // mapped the window.
  window->installEventFilter(this);
  if (handle) handle->installEventFilter(this);
}

bool SorvoShotDriver::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::Expose && window_ && window_->windowHandle() &&
      window_->windowHandle()->isExposed()) {
    watched->removeEventFilter(this);
    window_->removeEventFilter(this);
    const int generation = generation_;
    // After the expose event itself has been delivered and painted.
    QTimer::singleShot(0, this, [this, generation] { capture(generation); });
  }
  return QObject::eventFilter(watched, event);
}

void SorvoShotDriver::capture(int generation) {
  if (generation != generation_ || !window_) return;
  ++generation_;
  const SorvoShot& shot = shots_[index_];
  // Layout requests posted by the state change are settled before drawing.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
  QWidget* window = window_;
  const QSize size = windowPixels(window);
  const QPixmap picture = window->grab();
  const QString file = shotName(shot) + QStringLiteral(".png");
  if (picture.size() != size) {
    return fail(QStringLiteral("%1: picture %2×%3 differs from the window's %4×%5")
                    .arg(file)
                    .arg(picture.width())
                    .arg(picture.height())
                    .arg(size.width())
                    .arg(size.height()));
  }
  if (!picture.save(QDir(run_.folder).filePath(file), "PNG")) {
    return fail(file + QStringLiteral(": could not be written"));
  }
  written_ << QStringLiteral("%1 %2 %3").arg(file).arg(size.width()).arg(size.height());
  if (shot.close) shot.close(scene_);
  window_.clear();
  ++index_;
  QTimer::singleShot(0, this, &SorvoShotDriver::next);
}

void SorvoShotDriver::fail(const QString& why) {
  ++failures_;
  std::fprintf(stderr, "screenshots: %s\n", qPrintable(why));
  ++generation_;
  window_.clear();
  if (!preparing_ && index_ < shots_.size()) {
    // One broken shot does not hide the others' pictures.
    if (shots_[index_].close) shots_[index_].close(scene_);
    ++index_;
    QTimer::singleShot(0, this, &SorvoShotDriver::next);
    return;
  }
  // Without the fixture every shot would only show that.
  index_ = shots_.size();
  finish();
}

void SorvoShotDriver::finish() {
  deadline_.stop();
  QFile manifest(QDir(run_.folder).filePath(QStringLiteral("shots.txt")));
  if (!written_.isEmpty()) {
    if (!manifest.open(QIODevice::Append | QIODevice::Text) ||
        manifest.write((written_.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8()) < 0) {
      std::fprintf(stderr, "screenshots: %s could not be written\n", qPrintable(manifest.fileName()));
      ++failures_;
    }
  }
  if (failures_ == 0 && shots_.empty() && run_.only.isEmpty()) {
    std::fprintf(stderr, "screenshots: no shots for this fixture\n");
  }
  QCoreApplication::exit(failures_ == 0 ? 0 : 1);
}
