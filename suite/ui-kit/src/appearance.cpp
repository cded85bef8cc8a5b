#include "tarvik_ui/appearance.h"

#include <QApplication>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>
#include <QStyle>
#include <QStyleFactory>
#include <QWidget>

namespace {

constexpr char kPortalService[] = "org.freedesktop.portal.Desktop";
constexpr char kPortalPath[] = "/org/freedesktop/portal/desktop";
constexpr char kSettingsInterface[] = "org.freedesktop.portal.Settings";
constexpr char kAppearanceNamespace[] = "org.freedesktop.appearance";
constexpr char kColorSchemeKey[] = "color-scheme";

// Read() wraps the value in one more variant than SettingChanged does;
// peel every layer so either form (and a doubly wrapped one) reads alike.
QVariant unwrap(QVariant value) {
  for (int depth = 0; depth < 4 && value.metaType() == QMetaType::fromType<QDBusVariant>(); ++depth)
    value = value.value<QDBusVariant>().variant();
  return value;
}

// 1 is "prefer dark"; 0 (no preference), 2 (prefer light) and anything
// odd read as light.
AppTheme::Appearance fromPortal(const QVariant& raw) {
  const QVariant value = unwrap(raw);
  const int type = value.metaType().id();
  if (type != QMetaType::UInt && type != QMetaType::Int && type != QMetaType::UShort &&
      type != QMetaType::Short && type != QMetaType::UChar && type != QMetaType::ULongLong &&
      type != QMetaType::LongLong)
    return AppTheme::Appearance::light;
  return value.toLongLong() == 1 ? AppTheme::Appearance::dark : AppTheme::Appearance::light;
}

// A widget under a style sheet keeps the palette it was polished with: a new
// application palette does not reach it or anything inside it. Setting each
// sheet again polishes them afresh in the new palette.
void repolishStyleSheets() {
  for (QWidget* widget : QApplication::allWidgets()) {
    const QString sheet = widget->styleSheet();
    if (sheet.isEmpty()) continue;
    widget->setStyleSheet(QString());
    widget->setStyleSheet(sheet);
  }
}

}  // namespace

AppearanceSetting::~AppearanceSetting() = default;

TarvikAppearance::TarvikAppearance(AppearanceSetting& setting, QDBusConnection bus, QObject* parent)
    : QObject(parent), setting_(setting), bus_(std::move(bus)) {
  connect(&setting_, &AppearanceSetting::changed, this, &TarvikAppearance::update);
  const auto stored = setting_.read();
  if (const auto forced = AppTheme::scheme(stored.value_or(QString()).toStdString())) effective_ = *forced;
}

void TarvikAppearance::start() {
  if (started_) return;
  started_ = true;
  if (apply_) {
    if (QApplication::style()->name().compare(QLatin1String("fusion"), Qt::CaseInsensitive) != 0)
      QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    AppTheme::setEffectiveAppearance(effective_);
    QApplication::setPalette(AppTheme::palette(effective_));
  }
  if (!bus_.isConnected()) {
    QMetaObject::invokeMethod(this, &TarvikAppearance::systemRead, Qt::QueuedConnection);
    return;
  }
  // The slot's argument type is looked up by name, which needs it registered.
  qRegisterMetaType<QDBusVariant>();
  bus_.connect(QString(), QString::fromLatin1(kPortalPath), QString::fromLatin1(kSettingsInterface),
               QStringLiteral("SettingChanged"), this,
               SLOT(onSettingChanged(QString, QString, QDBusVariant)));
  auto call = QDBusMessage::createMethodCall(QString::fromLatin1(kPortalService), QString::fromLatin1(kPortalPath),
                                             QString::fromLatin1(kSettingsInterface), QStringLiteral("Read"));
  call << QString::fromLatin1(kAppearanceNamespace) << QString::fromLatin1(kColorSchemeKey);
  auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(call, 5000), this);
  connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* w) {
    const QDBusMessage reply = w->reply();
    if (reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty())
      system_ = fromPortal(reply.arguments().constFirst());
    else
      system_ = AppTheme::Appearance::light;
    w->deleteLater();
    update();
    emit systemRead();
  });
}

void TarvikAppearance::onSettingChanged(const QString& nameSpace, const QString& key, const QDBusVariant& value) {
  if (nameSpace != QLatin1String(kAppearanceNamespace) || key != QLatin1String(kColorSchemeKey)) return;
  system_ = fromPortal(value.variant());
  update();
}

void TarvikAppearance::update() {
  const auto stored = setting_.read();
  const auto forced = AppTheme::scheme(stored.value_or(QString()).toStdString());
  const AppTheme::Appearance next = forced.value_or(system_);
  if (next == effective_) return;
  effective_ = next;
  if (apply_) {
    AppTheme::setEffectiveAppearance(next);
    QApplication::setPalette(AppTheme::palette(next));
    repolishStyleSheets();
  }
  emit effectiveChanged(dark());
}
