/*
 * Paints the canvas colour behind windows and their content, and lets chosen controls draw without
 * focus marks. Both work through dynamic properties on the widgets: these record what has been set
 * up, so repeated calls add no second painter, and the shared style reads one of them on each
 * drawing call. Content passed to tarvikWindowCanvas() also brings the chrome to its window, at
 * once if that window qualifies and again whenever the content is shown or given a new parent.
 */
#include "tarvik_ui/window_chrome.h"

#include <QApplication>
#include <QEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPointer>
#include <QProxyStyle>
#include <QStyleFactory>
#include <QStyleOption>
#include <QWidget>

#include "tarvik_ui/app_theme.h"

namespace {

// The chrome mark goes on a window, the canvas mark on content and the focus mark on a control. A
// top-level widget used as content can carry the first two together.
constexpr char kChromeProperty[] = "tarvikWindowChrome";
constexpr char kFocusProperty[] = "tarvikControlFocus";
constexpr char kCanvasProperty[] = "tarvikWindowCanvas";

// Fills a widget with the canvas colour of the current appearance just
// before the widget paints itself, so the canvas is always behind the
// content and needs no palette of its own. Painting only: it takes no input.
class CanvasPainter : public QObject {
 public:
  explicit CanvasPainter(QWidget* widget) : QObject(widget), widget_(widget) { widget->installEventFilter(this); }

  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == widget_ && event->type() == QEvent::Paint) {
      // The painter ends with this block, before the widget starts its own paint event; two
      // painters may not be active on one widget at a time. The colour is looked up at each paint,
      // so a repaint is enough after an appearance change.
      QPainter painter(widget_);
      painter.fillRect(static_cast<QPaintEvent*>(event)->rect(), AppTheme::canvas().current());
    }
    // Content may be marked before it sits in its final window, so the window is looked up again
    // here. A painter made for a window's chrome alone lacks the canvas mark and skips this step.
    if (watched == widget_ && (event->type() == QEvent::Show || event->type() == QEvent::ParentChange) &&
        widget_->property(kCanvasProperty).toBool())
      TarvikWindowChrome::apply(widget_->window());
    return false;
  }

 private:
  QWidget* widget_;
};

// Lets through plain windows and dialogs; popups, tool windows, tooltips and frameless windows are
// refused.
bool isTitledTopLevel(const QWidget* window) {
  if (!window || !window->isWindow()) return false;
  const Qt::WindowType type = window->windowType();
  if (type != Qt::Window && type != Qt::Dialog) return false;
  return !window->windowFlags().testFlag(Qt::FramelessWindowHint);
}

// Fusion over which controls marked with the focus property draw as if
// unfocused; focus itself is untouched.
class FocuslessStyle : public QProxyStyle {
 public:
  // The proxy style takes ownership of the Fusion style it is given.
  FocuslessStyle() : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))) {}

  void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget) const override {
    // The focus rectangle is a primitive of its own, so it is left out entirely; in the other
    // elements focus is just a state bit, which the guard clears.
    if (marked(widget) && element == PE_FrameFocusRect) return;
    Unfocused guard(option, widget);
    QProxyStyle::drawPrimitive(element, option, painter, widget);
  }

  void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                   const QWidget* widget) const override {
    Unfocused guard(option, widget);
    QProxyStyle::drawControl(element, option, painter, widget);
  }

  void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option, QPainter* painter,
                          const QWidget* widget) const override {
    Unfocused guard(option, widget);
    QProxyStyle::drawComplexControl(control, option, painter, widget);
  }

 private:
  static bool marked(const QWidget* widget) { return widget && widget->property(kFocusProperty).toBool(); }

  // Clears the focus bits of the caller's option for one drawing call and
  // restores them afterwards; the option is the caller's own local copy.
  class Unfocused {
   public:
    // For an unmarked widget or a null option the pointer stays null and the guard does nothing,
    // so the same style draws other widgets normally.
    Unfocused(const QStyleOption* option, const QWidget* widget)
        : option_(marked(widget) && option ? const_cast<QStyleOption*>(option) : nullptr) {
      if (!option_) return;
      saved_ = option_->state;
      option_->state &= ~(QStyle::State_HasFocus | QStyle::State_KeyboardFocusChange);
    }
    ~Unfocused() {
      if (option_) option_->state = saved_;
    }
    Unfocused(const Unfocused&) = delete;
    Unfocused& operator=(const Unfocused&) = delete;

   private:
    QStyleOption* option_;
    QStyle::State saved_;
  };
};

// One instance serves all marked controls, because QWidget::setStyle() does not take ownership.
// The application owns it, and the QPointer turns null when it is deleted, so a later application
// object gets a new one.
QStyle* focuslessStyle() {
  static QPointer<QStyle> style;
  if (!style) {
    style = new FocuslessStyle;
    style->setParent(qApp);
  }
  return style;
}

}  // namespace

namespace TarvikWindowChrome {

void apply(QWidget* window) {
  if (!isTitledTopLevel(window)) return;
  if (window->property(kChromeProperty).toBool()) return;
  window->setProperty(kChromeProperty, true);
  // A window that was itself passed to tarvikWindowCanvas() already has a painter, and a second
  // would fill the same area twice.
  if (!window->property(kCanvasProperty).toBool()) new CanvasPainter(window);
  window->update();
}

bool isApplied(const QWidget* window) { return window && window->property(kChromeProperty).toBool(); }

}  // namespace TarvikWindowChrome

void tarvikWindowCanvas(QWidget* content) {
  if (!content) return;
  // Skipped for a window that already has chrome, as its painter fills the canvas already.
  if (!content->property(kCanvasProperty).toBool() && !TarvikWindowChrome::isApplied(content)) {
    content->setProperty(kCanvasProperty, true);
    new CanvasPainter(content);
    content->update();
  }
  TarvikWindowChrome::apply(content->window());
}

void tarvikControlFocus(QWidget* control) {
  if (!control) return;
  control->setProperty(kFocusProperty, true);
  // Setting a style polishes the widget again, so a control that already has it is left alone.
  if (control->style() != focuslessStyle()) control->setStyle(focuslessStyle());
}
