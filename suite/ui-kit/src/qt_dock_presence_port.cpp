/*
 * Adapts Qt's top-level widgets and application events to the DockPresencePort interface. One
 * process-wide instance answers with a fresh snapshot of the windows when asked and, once an
 * observer is registered, filters the application's events and passes the relevant ones on as
 * notifications. It only watches: the filter returns false on every path, so each event still
 * reaches its widget. The activation policy is merely stored and read back.
 */
#include <QApplication>
#include <QEvent>
#include <QWidget>
#include <QWindowStateChangeEvent>

#include "tarvik_ui/dock_presence.h"

namespace {

bool isTitledType(Qt::WindowType type) {
  return type == Qt::Window || type == Qt::Dialog || type == Qt::Sheet || type == Qt::Tool;
}

// Top-level widgets and QApplication's events in the presence's terms.
class QtDockPresencePort final : public QObject, public DockPresencePort {
 public:
  std::vector<DockWindow> windows() override {
    std::vector<DockWindow> list;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
      if (!widget->isWindow()) continue;
      const Qt::WindowType type = widget->windowType();
      DockWindow window;
      window.window = widget;
      window.panel = type == Qt::Tool;
      window.titled = isTitledType(type) && !widget->windowFlags().testFlag(Qt::FramelessWindowHint);
      window.minimized = widget->isMinimized();
      // Qt still reports a minimized window as visible, so the two flags are separated here and
      // never both set.
      window.visible = widget->isVisible() && !window.minimized;
      list.push_back(window);
    }
    return list;
  }

  ActivationPolicy activationPolicy() const override { return policy_; }
  void setActivationPolicy(ActivationPolicy policy) override { policy_ = policy; }
  bool isHidden() const override { return false; }

  void activate() override {
    QWidget* target = QApplication::activeWindow();
    if (!target) {
      for (QWidget* widget : QApplication::topLevelWidgets()) {
        // The fallback takes the first visible window of a titled type, so popups are passed over.
        // A frameless window qualifies here, since only the type is tested.
        if (widget->isVisible() && isTitledType(widget->windowType())) {
          target = widget;
          break;
        }
      }
    }
    if (!target) return;
    target->raise();
    target->activateWindow();
  }

  void orderOut(QObject* window) override {
    if (auto* widget = qobject_cast<QWidget*>(window)) widget->hide();
  }

  void observe(Observer observer) override {
    // The first observer wins and later ones are dropped. The filter goes in only after observer_
    // is set, so eventFilter() can call it unchecked.
    if (observer_ || !qApp) return;
    observer_ = std::move(observer);
    qApp->installEventFilter(this);
  }

  bool eventFilter(QObject* watched, QEvent* event) override {
    if (!watched->isWidgetType() || !static_cast<QWidget*>(watched)->isWindow()) return false;
    auto* widget = static_cast<QWidget*>(watched);
    switch (event->type()) {
      case QEvent::Close:
        // Sent before the widget handles the event, so its closeEvent may still refuse.
        observer_(DockNotification::windowWillClose, widget);
        break;
      case QEvent::WindowStateChange: {
        // Maximizing raises this event too; comparing old and new state lets only real changes of
        // the minimized flag through.
        const bool was = static_cast<QWindowStateChangeEvent*>(event)->oldState().testFlag(Qt::WindowMinimized);
        const bool now = widget->isMinimized();
        if (now && !was) observer_(DockNotification::windowDidMiniaturize, widget);
        if (was && !now) observer_(DockNotification::windowDidDeminiaturize, widget);
        break;
      }
      case QEvent::Show:
      case QEvent::Hide:
        observer_(DockNotification::applicationDidUpdate, nullptr);
        break;
      case QEvent::WindowActivate:
        observer_(DockNotification::windowDidBecomeKey, widget);
        break;
      default:
        break;
    }
    return false;
  }

 private:
  ActivationPolicy policy_ = ActivationPolicy::regular;
  Observer observer_;
};

}  // namespace

DockPresencePort& qtDockPresencePort() {
  // Not deleted, so the returned reference stays valid through shutdown.
  static QtDockPresencePort* port = new QtDockPresencePort;
  return *port;
}
