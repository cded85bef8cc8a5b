/*
 * Paints a small microphone or waveform status symbol and offers it both as a label and as a
 * QIcon. Product, activity and mute state are first turned into a symbol, a colour and an optional
 * dot, and draw() paints that choice at a given pixel ratio. The tooltip and accessible name are
 * built from the same state, so it can also be read without seeing the colour.
 */
#include "tarvik_ui/audio_menu_bar_label.h"

#include <QPainter>

#include "tarvik_ui/plain_text.h"
#include "tarvik_ui/speech_products.h"
#include "tarvik_ui/symbols.h"

namespace {

constexpr int kHeight = 18;
constexpr int kWidth = 19;
// Leaves one unit after the dot, whose right edge is at 22 + 6 = 28. The plain width does the same
// for the symbol: 1 + 17 + 1 = 19.
constexpr int kWidthWithDot = 29;
constexpr QSize kSymbolSize(17, 16);
constexpr QPoint kSymbolOrigin(1, 1);
constexpr QRectF kDot(22, 6, 6, 6);

// Fixed colours: the label reads the same on a light or a dark panel, so
// the theme never recolours it.
const QColor kGray(0x8E, 0x8E, 0x93);
const QColor kRed(0xFF, 0x3B, 0x30);
const QColor kBlue(0x00, 0x7A, 0xFF);

struct Look {
  const char* symbol;
  QColor color;
  bool dot;
};

// Mute wins over everything else, so a muted label looks the same for either product, active or
// not. Otherwise murmur stays gray and shows activity by the dot, while the other product turns
// from gray to blue and never has a dot.
Look look(AudioMenuBarLabel::Product product, bool active, bool muted) {
  using Product = AudioMenuBarLabel::Product;
  if (muted) return {"mic.slash.fill", kRed, false};
  if (product == Product::murmur) return {"waveform", kGray, active};
  return {"mic.fill", active ? kBlue : kGray, false};
}

}  // namespace

AudioMenuBarLabel::AudioMenuBarLabel(Product product, bool active, bool muted, QWidget* parent)
    : QLabel(parent), product_(product), active_(active), muted_(muted) {
  setObjectName(QStringLiteral("audioMenuBarLabel"));
  render();
}

void AudioMenuBarLabel::render() {
  setPixmap(draw(product_, active_, muted_, devicePixelRatioF()));
  setToolTip(TarvikPlainText::toolTip(helpText(product_)));
  setAccessibleName(accessibilityLabel(product_, active_, muted_));
}

QPixmap AudioMenuBarLabel::draw(Product product, bool active, bool muted, qreal devicePixelRatio) {
  const Look chosen = look(product, active, muted);
  const qreal dpr = std::max<qreal>(devicePixelRatio, 1.0);
  const int width = chosen.dot ? kWidthWithDot : kWidth;
  // The image is sized in device pixels but painted in logical units once its ratio is set: with a
  // dot at ratio 2, 29 x 18 becomes 58 x 36 pixels.
  QImage icon(QSize(width, kHeight) * dpr, QImage::Format_ARGB32_Premultiplied);
  icon.setDevicePixelRatio(dpr);
  icon.fill(Qt::transparent);

  // The symbol is drawn on its own and then tinted over its own pixels
  // (source-atop), so its shape keeps its edges and takes one colour.
  QImage symbol(kSymbolSize * dpr, QImage::Format_ARGB32_Premultiplied);
  symbol.setDevicePixelRatio(dpr);
  symbol.fill(Qt::transparent);
  {
    QPainter painter(&symbol);
    // Black only supplies the shape; the fill below replaces it with the chosen colour.
    const QPixmap shape = TarvikSymbols::pixmap(QString::fromLatin1(chosen.symbol), kSymbolSize.height(), Qt::black, dpr);
    painter.drawPixmap(QPointF(0, 0), shape);
    painter.setCompositionMode(QPainter::CompositionMode_SourceAtop);
    painter.fillRect(QRect(QPoint(0, 0), kSymbolSize), chosen.color);
  }
  QPainter painter(&icon);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.drawImage(QRect(kSymbolOrigin, kSymbolSize), symbol);
  if (chosen.dot) {
    painter.setPen(Qt::NoPen);
    painter.setBrush(kRed);
    painter.drawEllipse(kDot);
  }
  painter.end();
  return QPixmap::fromImage(icon);
}

QIcon AudioMenuBarLabel::image(Product product, bool active, bool muted) {
  QIcon icon;
  // Holds a drawing for normal and for double density, so QIcon can pick the closer one.
  for (const qreal dpr : {1.0, 2.0}) {
    const QPixmap drawn = draw(product, active, muted, dpr);
    // Every mode gets the drawn pixmap, so no style tints or dims it.
    for (const QIcon::Mode mode : {QIcon::Normal, QIcon::Active, QIcon::Selected}) icon.addPixmap(drawn, mode);
  }
  return icon;
}

QString AudioMenuBarLabel::displayWord(Product product) {
  return QString::fromLatin1(product == Product::murmur ? TarvikSpeechProducts::kCallProduct
                                                        : TarvikSpeechProducts::kDictationProduct);
}

QString AudioMenuBarLabel::helpText(Product product) { return QStringLiteral("Tarvik ") + displayWord(product); }

QString AudioMenuBarLabel::accessibilityLabel(Product product, bool active, bool muted) {
  // Mute hides activity here too, matching the drawn symbol.
  const QString state = muted ? QStringLiteral("microphone muted") : active ? QStringLiteral("active") : QStringLiteral("idle");
  return helpText(product) + QStringLiteral(", ") + state;
}
