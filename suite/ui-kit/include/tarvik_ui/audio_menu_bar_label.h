#pragma once

#include <QIcon>
#include <QLabel>
#include <QString>

// The tray label of the suite's two audio products: a small coloured symbol
// saying whether the product is idle, active or has its microphone muted,
// with a tooltip and an accessible name that say the same in words. The
// image keeps its own colours in every appearance and widget state.
class AudioMenuBarLabel : public QLabel {
  Q_OBJECT

 public:
  // The two products (TarvikSpeechProducts): the call product and the
  // dictation product.
  enum class Product { murmur, parla };

  // All fixed at construction.
  AudioMenuBarLabel(Product product, bool active, bool muted, QWidget* parent = nullptr);

  Product product() const { return product_; }
  bool active() const { return active_; }
  bool muted() const { return muted_; }

  // The icon, 18 pixels high and 19 wide (29 with the red activity dot),
  // drawn for device pixel ratios 1 and 2.
  static QIcon image(Product product, bool active, bool muted);
  // The icon drawn once, for one device pixel ratio.
  static QPixmap draw(Product product, bool active, bool muted, qreal devicePixelRatio = 1.0);

  // The product's display word ("Murmur").
  static QString displayWord(Product product);
  // "Tarvik " and the display word.
  static QString helpText(Product product);
  // "Tarvik <word>, " and "microphone muted", "active" or "idle".
  static QString accessibilityLabel(Product product, bool active, bool muted);

 private:
  void render();

  Product product_;
  bool active_;
  bool muted_;
};
