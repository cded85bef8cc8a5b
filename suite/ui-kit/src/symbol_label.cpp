/*
 * Shows a named symbol in a QLabel and recolours it when the palette changes. Name, size and tint
 * live as dynamic properties on the label, draw() renders from them, and an event filter owned by
 * the label calls draw() again.
 */
#include <QEvent>
#include <QFontMetrics>
#include <QLabel>

#include "tarvik_ui/app_theme.h"
#include "tarvik_ui/symbols.h"
#include "tarvik_ui/text_style.h"

namespace TarvikSymbols {
namespace {

constexpr char kName[] = "symbol";
constexpr char kSize[] = "tarvikSymbolSize";
constexpr char kTint[] = "tarvikSymbolTint";

QColor tintColor(LabelTint tint) {
  switch (tint) {
    case LabelTint::accent: return AppTheme::accent().current();
    case LabelTint::primary: return TarvikTextStyle::foreground(TarvikTextStyle::Tone::primary);
    case LabelTint::secondary: return TarvikTextStyle::foreground(TarvikTextStyle::Tone::secondary);
    case LabelTint::tertiary: return TarvikTextStyle::foreground(TarvikTextStyle::Tone::tertiary);
  }
  return {};
}

void draw(QLabel* label) {
  const QString name = label->property(kName).toString();
  if (name.isEmpty()) return;
  const int size = label->property(kSize).toInt();
  // A size of zero or less means the line height of the label's font.
  label->setPixmap(pixmap(name, size > 0 ? size : QFontMetrics(label->font()).height(),
                          tintColor(static_cast<LabelTint>(label->property(kTint).toInt())),
                          label->devicePixelRatioF()));
}

// Draws the label's symbol again for the new appearance; lives as long as
// the label.
class Redraw : public QObject {
 public:
  explicit Redraw(QLabel* label) : QObject(label), label_(label) { label->installEventFilter(this); }
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == label_ && event->type() == QEvent::PaletteChange) draw(label_);
    return false;
  }

 private:
  QLabel* label_;
};

}  // namespace

void setLabel(QLabel* label, const QString& name, int size, LabelTint tint) {
  // The tint property doubles as the mark that a Redraw is installed, so it is tested before being
  // set below. Repeated calls then change the symbol without stacking up filters.
  if (!label->property(kTint).isValid()) new Redraw(label);
  label->setProperty(kName, name);
  label->setProperty(kSize, size);
  label->setProperty(kTint, static_cast<int>(tint));
  // Comes last because draw() reads all three properties.
  draw(label);
}

QLabel* label(const QString& name, int size, LabelTint tint) {
  auto* made = new QLabel;
  made->setFixedSize(size, size);
  setLabel(made, name, size, tint);
  return made;
}

}  // namespace TarvikSymbols
