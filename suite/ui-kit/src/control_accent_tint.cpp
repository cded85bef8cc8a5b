#include "tarvik_ui/control_accent_tint.h"

#include <QEvent>
#include <QPalette>
#include <QWidget>

#include "tarvik_ui/app_theme.h"

namespace {

// A palette set once would keep the colour of the appearance the widget was
// made in; the application's palette is replaced when the appearance
// changes, so the tint is set again on every palette change.
class ControlAccentTint : public QObject {
 public:
  explicit ControlAccentTint(QWidget* widget) : QObject(widget), widget_(widget) {
    widget->installEventFilter(this);
    tint();
  }

  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == widget_ && event->type() == QEvent::PaletteChange) tint();
    return false;
  }

 private:
  void tint() {
    const QColor accent = AppTheme::controlAccent().current();
    // Equal already: also ends the palette change this call starts.
    if (widget_->palette().color(QPalette::Active, QPalette::Highlight) == accent) return;
    QPalette palette = widget_->palette();
    palette.setColor(QPalette::Active, QPalette::Highlight, accent);
    palette.setColor(QPalette::Inactive, QPalette::Highlight, accent);
    widget_->setPalette(palette);
  }

  QWidget* widget_;
};

}  // namespace

void tarvikControlAccentTint(QWidget* widget) {
  constexpr char kTinted[] = "tarvikControlAccentTint";
  if (!widget || widget->property(kTinted).toBool()) return;
  widget->setProperty(kTinted, true);
  new ControlAccentTint(widget);
}
