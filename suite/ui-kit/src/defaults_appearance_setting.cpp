/*
 * Keeps the appearance choice as a string under one key of the defaults store and turns the
 * store's callbacks for that key into the changed signal. The observer is added at construction
 * and removed at destruction.
 */
#include "tarvik/defaults.h"
#include "tarvik_ui/appearance.h"

#include <QPointer>

DefaultsAppearanceSetting::DefaultsAppearanceSetting(TarvikDefaults& defaults, QObject* parent)
    : AppearanceSetting(parent), defaults_(defaults) {
  QPointer<DefaultsAppearanceSetting> self(this);
  observer_ = defaults_.addObserver([self, this](const std::string& key) {
    if (key != kAppearanceKey) return;
    // The store calls back on the thread that made the change.
    QMetaObject::invokeMethod(
        this,
        [self] {
          if (self) emit self->changed();
        },
        Qt::AutoConnection);
  });
}

DefaultsAppearanceSetting::~DefaultsAppearanceSetting() { defaults_.removeObserver(observer_); }

// An absent key gives nullopt, which stays distinct from a stored empty string.
std::optional<QString> DefaultsAppearanceSetting::read() const {
  const auto text = defaults_.getString(kAppearanceKey);
  if (!text) return std::nullopt;
  return QString::fromStdString(*text);
}

void DefaultsAppearanceSetting::write(const QString& value) { defaults_.setString(kAppearanceKey, value.toStdString()); }
