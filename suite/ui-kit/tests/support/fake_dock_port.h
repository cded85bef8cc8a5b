#pragma once

#include <functional>
#include <memory>
#include <vector>

#include <QObject>

#include "tarvik_ui/dock_presence.h"

// A window of the fake application: its style and state are plain fields.
class FakeDockWindow : public QObject {
 public:
  bool panel = false;
  bool titled = true;
  bool visible = true;
  bool minimized = false;
};

// The application as a list of fake windows, counting what the presence
// asks of it.
class FakeDockPort : public DockPresencePort {
 public:
  // A new window, owned by the port until freed with destroy().
  FakeDockWindow* add(bool titled = true, bool panel = false, bool visible = true) {
    auto window = std::make_unique<FakeDockWindow>();
    window->titled = titled;
    window->panel = panel;
    window->visible = visible;
    owned.push_back(std::move(window));
    return owned.back().get();
  }
  void destroy(FakeDockWindow* window) {
    std::erase_if(owned, [window](const auto& entry) { return entry.get() == window; });
  }
  void notify(DockNotification notification, QObject* object = nullptr) { observer(notification, object); }

  std::vector<DockWindow> windows() override {
    ++windowReads;
    std::vector<DockWindow> list;
    for (const auto& window : owned)
      list.push_back({window.get(), window->panel, window->titled, window->visible, window->minimized});
    return list;
  }
  ActivationPolicy activationPolicy() const override { return policy; }
  void setActivationPolicy(ActivationPolicy value) override {
    ++policyWrites;
    policy = value;
  }
  bool isHidden() const override { return hidden; }
  void activate() override { ++activations; }
  void orderOut(QObject* object) override {
    ordered.push_back(object);
    for (const auto& window : owned)
      if (window.get() == object) window->visible = false;
    if (onOrderOut) onOrderOut(object);
  }
  void observe(Observer value) override { observer = std::move(value); }

  std::vector<std::unique_ptr<FakeDockWindow>> owned;
  ActivationPolicy policy = ActivationPolicy::regular;
  bool hidden = false;
  Observer observer;
  int windowReads = 0;
  int policyWrites = 0;
  int activations = 0;
  std::vector<QObject*> ordered;
  // Runs after each orderOut, so a test can free windows mid-walk.
  std::function<void(QObject*)> onOrderOut;
};
