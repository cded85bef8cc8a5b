/*
 * Turns symbol names into tinted pixmaps and icons. A name is looked up in a fixed table, then its
 * shape is taken from the bundled SVG, else from the desktop icon theme, else from a drawn
 * placeholder. pixmap() uses that shape as a mask, fills it with the wanted colour and caches the
 * result. Icons go through an engine that calls pixmap() at paint time, so size, pixel ratio and
 * disabled colour are settled only then.
 */
#include "tarvik_ui/symbols.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QHash>
#include <QIconEngine>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPalette>
#include <QStandardPaths>
#include <QSvgRenderer>

#include <cmath>

namespace TarvikSymbols {
namespace {

struct Entry {
  const char* name;
  const char* themeName;  // freedesktop symbolic icon
};

// The table. Each name has a freedesktop counterpart as well as our own SVG
// where one is drawn, so a theme without the icon still gets a shape.
constexpr Entry kTable[] = {
    {"arrow.left", "go-previous-symbolic"},
    {"arrow.right", "go-next-symbolic"},
    {"arrow.triangle.2.circlepath", "view-refresh-symbolic"},
    {"arrow.up.arrow.down", "view-sort-descending-symbolic"},
    {"arrow.up.right", "send-to-symbolic"},
    {"arrowtriangle.left.fill", "pan-start-symbolic"},
    {"arrowtriangle.right.fill", "pan-end-symbolic"},
    {"character.cursor.ibeam", "insert-text-symbolic"},
    {"chart.bar.xaxis", "view-continuous-symbolic"},
    {"checkmark.circle", "object-select-symbolic"},
    {"checkmark.circle.fill", "emblem-ok-symbolic"},
    {"checkmark.seal", "emblem-default-symbolic"},
    {"chevron.down", "pan-down-symbolic"},
    {"circle.dotted", "content-loading-symbolic"},
    {"clock", "alarm-symbolic"},
    {"clock.arrow.circlepath", "document-open-recent-symbolic"},
    {"cloud", "weather-overcast-symbolic"},
    {"desktopcomputer", "computer-symbolic"},
    {"doc.text", "text-x-generic-symbolic"},
    {"ellipsis", "view-more-symbolic"},
    {"exclamationmark.circle", "dialog-error-symbolic"},
    {"exclamationmark.triangle.fill", "dialog-warning-symbolic"},
    {"externaldrive", "drive-harddisk-symbolic"},
    {"eye", "view-reveal-symbolic"},
    {"folder", "folder-symbolic"},
    {"folder.badge.plus", "folder-new-symbolic"},
    {"gearshape", "emblem-system-symbolic"},
    {"info.circle", "help-about-symbolic"},
    {"line.3.horizontal.decrease", "view-list-symbolic"},
    {"lock", "changes-prevent-symbolic"},
    {"lock.fill", "system-lock-screen-symbolic"},
    {"magnifyingglass", "edit-find-symbolic"},
    {"network", "network-workgroup-symbolic"},
    {"number", "accessories-calculator-symbolic"},
    {"pause.circle", "media-playback-pause-symbolic"},
    {"play.fill", "media-playback-start-symbolic"},
    {"plus", "list-add-symbolic"},
    {"point.3.connected.trianglepath.dotted", "emblem-shared-symbolic"},
    {"questionmark.circle", "help-faq-symbolic"},
    {"slider.horizontal.3", "preferences-system-symbolic"},
    {"sparkles", "starred-symbolic"},
    {"square.and.arrow.down", "document-save-symbolic"},
    {"square.dashed", "edit-select-all-symbolic"},
    {"square.grid.2x2", "view-app-grid-symbolic"},
    {"square.on.square", "edit-copy-symbolic"},
    {"sum", "format-text-bold-symbolic"},
    {"tablecells", "x-office-spreadsheet-symbolic"},
    {"terminal", "utilities-terminal-symbolic"},
    {"textformat", "format-text-bold-symbolic"},
    {"trash", "user-trash-symbolic"},
    {"tray.and.arrow.down", "mail-send-receive-symbolic"},
    {"xmark", "window-close-symbolic"},
    {"arrow.down.circle", "go-down-symbolic"},
    // The audio products' tray label and onboarding.
    {"mic.fill", "audio-input-microphone-symbolic"},
    {"mic.slash.fill", "microphone-sensitivity-muted-symbolic"},
    {"waveform", "audio-x-generic-symbolic"},
};

const Entry* find(const QString& name) {
  for (const auto& e : kTable) {
    // The match is exact and case-sensitive.
    if (name == QLatin1String(e.name)) return &e;
  }
  return nullptr;
}

QString resourcePath(const QString& name) { return QStringLiteral(":/tarvik/symbols/") + name + QStringLiteral(".svg"); }

// Catches a source that loads without error yet paints nothing, so that shape() can move on to the
// next one. Lines are read as QRgb, so the image must be in a 32-bit format with alpha, as both
// shape loaders deliver.
bool hasInk(const QImage& image) {
  for (int y = 0; y < image.height(); ++y) {
    const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
    for (int x = 0; x < image.width(); ++x) {
      if (qAlpha(line[x]) > 0) return true;
    }
  }
  return false;
}

// The shape at `px` device pixels, ink anywhere alpha is non-zero.
QImage resourceShape(const QString& name, int px) {
  const QString path = resourcePath(name);
  // A null image means that this source has nothing to offer; it is not an error.
  if (!QFile::exists(path)) return {};
  QSvgRenderer renderer(path);
  if (!renderer.isValid()) return {};
  QImage image(px, px, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  renderer.render(&p, QRectF(0, 0, px, px));
  return image;
}

QImage themeShape(const Entry* entry, int px) {
  if (!entry) return {};
  // The search paths and theme names must be in place before the theme is asked, or icons that are
  // installed could be reported as absent.
  prepareIconTheme();
  const QString name = QLatin1String(entry->themeName);
  if (!QIcon::hasThemeIcon(name)) return {};
  const QPixmap pm = QIcon::fromTheme(name).pixmap(QSize(px, px));
  if (pm.isNull()) return {};
  QImage image = pm.toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
  if (image.size() != QSize(px, px)) {
    // Theme icons come in fixed sizes; centre a smaller one.
    QImage framed(px, px, QImage::Format_ARGB32_Premultiplied);
    framed.fill(Qt::transparent);
    QPainter p(&framed);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    // Scales to fit, keeping the proportions. A 16 by 12 image for px 32 becomes 32 by 24 and is
    // drawn at (0, 4), leaving equal clear bands above and below.
    const QSize fit = image.size().scaled(px, px, Qt::KeepAspectRatio);
    p.drawImage(QRect(QPoint((px - fit.width()) / 2, (px - fit.height()) / 2), fit), image);
    image = framed;
  }
  return image;
}

// The placeholder: a dotted circle with a dot inside, plainly not a real
// symbol yet never blank.
QImage fallbackShape(int px) {
  QImage image(px, px, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  // The coordinates below are on a 24-unit grid; at px 48 the scale is 2, so the 18-unit circle is
  // 36 pixels wide. Black is arbitrary, since pixmap() keeps only the alpha.
  p.scale(px / 24.0, px / 24.0);
  QPen pen(Qt::black, 2.0, Qt::DotLine, Qt::RoundCap);
  p.setPen(pen);
  p.drawEllipse(QRectF(3, 3, 18, 18));
  p.setPen(Qt::NoPen);
  p.setBrush(Qt::black);
  p.drawEllipse(QPointF(12, 12), 2.5, 2.5);
  return image;
}

// Returns a px by px image whichever source supplies it, and reports that source through `from`
// unless it is null. A name missing from the table goes straight to the placeholder, even if an
// SVG of that name exists, so a new symbol needs a table entry first.
QImage shape(const QString& name, int px, Source* from) {
  const Entry* entry = find(name);
  if (entry) {
    QImage image = resourceShape(name, px);
    if (!image.isNull() && hasInk(image)) {
      if (from) *from = Source::resource;
      return image;
    }
    image = themeShape(entry, px);
    if (!image.isNull() && hasInk(image)) {
      if (from) *from = Source::theme;
      return image;
    }
  }
  if (from) *from = Source::fallback;
  return fallbackShape(px);
}

class SymbolIconEngine : public QIconEngine {
 public:
  SymbolIconEngine(QString name, QColor color, QColor disabled)
      : name_(std::move(name)), color_(color), disabled_(disabled) {}

  void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State) override {
    // The symbol stays square on the shorter edge and is centred: a 40 by 24 rect gives a side of
    // 24, drawn 8 to the right.
    const int side = std::min(rect.width(), rect.height());
    if (side <= 0) return;
    const qreal dpr = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
    const QPixmap pm = TarvikSymbols::pixmap(name_, side, colorFor(mode), dpr);
    painter->drawPixmap(QRect(rect.x() + (rect.width() - side) / 2, rect.y() + (rect.height() - side) / 2, side, side),
                        pm);
  }

  QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State) override {
    // At least 1, so an empty size still yields a pixmap.
    const int side = std::max(1, std::min(size.width(), size.height()));
    return TarvikSymbols::pixmap(name_, side, colorFor(mode));
  }

  QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State, qreal scale) override {
    const int side = std::max(1, std::min(size.width(), size.height()));
    // pixmap() multiplies by the ratio again, so the scale is divided out first. Side 32 at scale
    // 2 asks for size 16 at ratio 2 and gets 32 pixels; passing 32 on would give 64.
    return TarvikSymbols::pixmap(name_, static_cast<int>(std::lround(side / std::max(scale, 1.0))), colorFor(mode),
                                 std::max(scale, 1.0));
  }

  QIconEngine* clone() const override { return new SymbolIconEngine(name_, color_, disabled_); }
  QString key() const override { return QStringLiteral("TarvikSymbol"); }
  QString iconName() override { return name_; }

 private:
  // A disabled symbol takes the disabled text colour, as its button's label
  // does. Fading the enabled colour instead loses it: white on a prominent
  // button becomes white on the plain disabled button face. The style asks
  // for the pixmap without the widget, so the application palette (the
  // appearance's) stands in when the caller gave no colour; it is read at
  // draw time so it follows an appearance change.
  QColor colorFor(QIcon::Mode mode) const {
    // Only the disabled mode differs; active and selected icons use the plain colour.
    if (mode != QIcon::Disabled) return color_;
    if (disabled_.isValid()) return disabled_;
    return QGuiApplication::palette().color(QPalette::Disabled, QPalette::ButtonText);
  }

  QString name_;
  QColor color_;
  QColor disabled_;
};

}  // namespace

const QStringList& names() {
  // Built on the first call, in table order, and shared by later callers.
  static const QStringList all = [] {
    QStringList out;
    for (const auto& e : kTable) out << QLatin1String(e.name);
    return out;
  }();
  return all;
}

bool isKnown(const QString& name) { return find(name) != nullptr; }

QString themeIconName(const QString& name) {
  const Entry* e = find(name);
  return e ? QLatin1String(e->themeName) : QString();
}

Source source(const QString& name) {
  // Runs the real lookup at a small size and discards the image, so the answer reflects what this
  // machine can actually draw. Unknown names report the fallback.
  Source from = Source::fallback;
  (void)shape(name, 16, &from);
  return from;
}

QPixmap pixmap(const QString& name, int size, const QColor& color, qreal devicePixelRatio) {
  size = std::max(size, 1);
  devicePixelRatio = std::max(devicePixelRatio, 1.0);
  // Size is in logical pixels, px in device pixels, rounded to the nearest: 15 at a ratio of 1.5
  // is 22.5, which becomes 23.
  const int px = static_cast<int>(std::lround(size * devicePixelRatio));
  // The cache has no lock; like QPixmap itself, it belongs to the GUI thread.
  static QHash<QString, QPixmap> cache;
  // The ratio is part of the key besides px, because size 32 at ratio 1 and size 16 at ratio 2
  // have the same pixels but must carry different ratios.
  const QString key = name + QLatin1Char('|') + QString::number(px) + QLatin1Char('|') +
                      QString::number(color.rgba(), 16) + QLatin1Char('|') + QString::number(devicePixelRatio);
  if (auto it = cache.constFind(key); it != cache.constEnd()) return *it;
  QImage image = shape(name, px, nullptr);
  {
    // The shape is a mask: keep its alpha, take the caller's colour.
    QPainter p(&image);
    // SourceIn replaces the colour and multiplies its alpha by the shape's, so soft edges stay
    // soft and a translucent colour stays translucent. The painter's block ends before the image
    // is converted below.
    p.setCompositionMode(QPainter::CompositionMode_SourceIn);
    p.fillRect(image.rect(), color);
  }
  QPixmap out = QPixmap::fromImage(image);
  out.setDevicePixelRatio(devicePixelRatio);
  // Emptied as a whole instead of tracking use, which bounds it at 2049 entries. Pixmaps already
  // handed out stay valid, since QPixmap shares its data by reference count.
  if (cache.size() > 2048) cache.clear();
  cache.insert(key, out);
  return out;
}

// The QIcon owns the engine, and nothing is rendered until it is painted or asked for a pixmap. An
// invalid disabledColor selects the application palette's disabled text colour.
QIcon icon(const QString& name, const QColor& color, const QColor& disabledColor) {
  return QIcon(new SymbolIconEngine(name, color, disabledColor));
}

void prepareIconTheme() {
  static bool done = false;
  if (done) return;
  // Only the first call has an effect, so a theme chosen later by the application is not
  // overwritten by the next symbol lookup.
  done = true;
  QStringList paths = QIcon::themeSearchPaths();
  for (const QString& data : QStandardPaths::standardLocations(QStandardPaths::GenericDataLocation)) {
    const QString icons = QDir(data).filePath(QStringLiteral("icons"));
    // Appended behind the existing paths, which keep precedence; duplicates and absent directories
    // are left out.
    if (!paths.contains(icons) && QDir(icons).exists()) paths << icons;
  }
  QIcon::setThemeSearchPaths(paths);
  // hicolor is the bare base theme that others fall back on, so it counts as no choice here. A
  // different theme already set is left alone, both as fallback and as the current theme below.
  if (QIcon::fallbackThemeName().isEmpty() || QIcon::fallbackThemeName() == QLatin1String("hicolor")) {
    QIcon::setFallbackThemeName(QStringLiteral("Adwaita"));
  }
  if (QIcon::themeName().isEmpty() || QIcon::themeName() == QLatin1String("hicolor")) {
    QIcon::setThemeName(QStringLiteral("Adwaita"));
  }
}

}  // namespace TarvikSymbols
