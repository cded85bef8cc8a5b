#pragma once

#include <cstdint>
#include <optional>

#include <QDBusConnection>
#include <QObject>
#include <QString>

#include "tarvik_ui/app_theme.h"

class QDBusVariant;

// The stored appearance choice: key "appearance", one of "system", "light"
// or "dark", "system" when nothing is stored.
inline constexpr char kAppearanceKey[] = "appearance";
inline constexpr char kAppearanceDefault[] = "system";

// Where the appearance choice lives. `read()` gives the stored text, or
// nothing when no text is stored (a value of another type counts as none);
// `changed()` fires after any write, from whoever made it.
class AppearanceSetting : public QObject {
  Q_OBJECT
 public:
  using QObject::QObject;
  ~AppearanceSetting() override;
  virtual std::optional<QString> read() const = 0;
  virtual void write(const QString& value) = 0;

 signals:
  void changed();
};

// Follows the effective appearance: a stored "light" or "dark" forces it;
// anything else follows the desktop portal's colour scheme (1 dark; 2, 0, an
// odd answer, no value or no portal light), read once at start() and then
// followed through the portal's change signal. While applying is on, every
// change sets AppTheme's effective appearance and the application's Fusion
// palette. `setting` must outlive this object. Main thread only.
class TarvikAppearance : public QObject {
  Q_OBJECT
  Q_PROPERTY(bool dark READ dark NOTIFY effectiveChanged)

 public:
  TarvikAppearance(AppearanceSetting& setting, QDBusConnection bus, QObject* parent = nullptr);

  // Subscribes to the portal's changes and asks it for the current value
  // without waiting; systemRead() fires once the answer (or its absence)
  // has arrived. Only the first call does anything.
  void start();

  AppTheme::Appearance effective() const { return effective_; }
  bool dark() const { return effective_ == AppTheme::Appearance::dark; }
  // The desktop's own preference as last read (light when unknown).
  AppTheme::Appearance system() const { return system_; }

  // On by default; tests that only watch the value may turn it off.
  void setApplyToApplication(bool on) { apply_ = on; }

 signals:
  void effectiveChanged(bool dark);
  void systemRead();

 private slots:
  void onSettingChanged(const QString& nameSpace, const QString& key, const QDBusVariant& value);

 private:
  void update();

  AppearanceSetting& setting_;
  QDBusConnection bus_;
  AppTheme::Appearance system_ = AppTheme::Appearance::light;
  AppTheme::Appearance effective_ = AppTheme::Appearance::light;
  bool started_ = false;
  bool apply_ = true;
};

class TarvikDefaults;

// The appearance choice in the user's settings store, under "appearance".
// A value of another JSON type reads as nothing stored. Changes made
// through the store by anyone (this object, the application) are announced
// on this object's thread. `defaults` must outlive this object.
class DefaultsAppearanceSetting : public AppearanceSetting {
  Q_OBJECT
 public:
  explicit DefaultsAppearanceSetting(TarvikDefaults& defaults, QObject* parent = nullptr);
  ~DefaultsAppearanceSetting() override;
  std::optional<QString> read() const override;
  void write(const QString& value) override;

 private:
  TarvikDefaults& defaults_;
  std::uint64_t observer_;
};
