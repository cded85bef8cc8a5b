#pragma once

#include <QColor>
#include <QString>
#include <QWidget>

#include "tarvik_ui/text_style.h"

class QAbstractButton;
class QMenu;
class QPushButton;
class QTimer;
class QToolButton;

// The suite's buttons, made in one place so every view looks alike. Texts
// are shown literally ("&" is no mnemonic). Main thread only.
namespace TarvikButtons {

enum class Size { small, regular, large };

// A push button with the platform's bezel.
QPushButton* bordered(const QString& text, QWidget* parent = nullptr, Size size = Size::regular);
// No bezel: text (and symbol) only, as a link-like control.
QPushButton* plain(const QString& text, QWidget* parent = nullptr, Size size = Size::regular);
// Filled with AppTheme::controlAccent and white text, following the
// appearance; the window's main action.
QPushButton* prominent(const QString& text, QWidget* parent = nullptr, Size size = Size::regular);
// A borderless button that opens `menu` on press and shows no menu
// indicator. The menu is not owned.
QToolButton* menuButton(const QString& text, QMenu* menu, QWidget* parent = nullptr);

// Puts the symbol before the button's text, drawn in `color` (an invalid
// colour: the button's own text colour, kept up with palette changes), at
// the font's height. While the button is disabled the symbol takes the
// button's disabled text colour, so it stays visible as its label does.
void setSymbol(QAbstractButton* button, const QString& symbol, const QColor& color = {});
// The same in one of the text tones, kept up with appearance changes.
void setSymbol(QAbstractButton* button, const QString& symbol, TarvikTextStyle::Tone tone);

}  // namespace TarvikButtons

// A small spinning arc that shows work under way. Spins only while running
// and visible; hidden from layout space is kept (it reserves its size).
class TarvikBusyIndicator : public QWidget {
  Q_OBJECT
 public:
  explicit TarvikBusyIndicator(QWidget* parent = nullptr, int size = 16);
  void setRunning(bool running);
  bool isRunning() const { return running_; }
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  void sync();
  QTimer* timer_;
  int size_;
  int angle_ = 0;
  bool running_ = false;
};
