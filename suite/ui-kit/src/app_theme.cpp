/*
 * Turns the build's application id into a product, the product into a table row, and the row into
 * light and dark colour pairs from which the palette is made. The product and the pairs are fixed
 * on first use, while the appearance is one process-wide value that can change at any time.
 * Changing it notifies nobody, so colours already handed out stay as they were until asked for
 * again. The palette takes its appearance as an argument and doesn't read the shared value.
 */
#include "tarvik_ui/app_theme.h"

#include <atomic>
#include <string>

#include "tarvik/info_dictionary.h"

namespace AppTheme {
namespace {

enum class Match { prefix, exact };

struct Row {
  Product product;
  std::string_view word;
  Match match;
  unsigned accentLight, accentDark;
  unsigned controlLight, controlDark;
};

// Tried in this order; the first row that matches wins. Only the rows this
// application carries: the fallback and this product.
constexpr std::array<Row, 2> kRows{{
    {Product::tarvik, "tarvik", Match::prefix, 0x4A5A70, 0xA9B8CC, 0x4A5A70, 0x56687F},
    {Product::sorvo, "sorvo", Match::exact, 0x36589C, 0x9DBBFF, 0x36589C, 0x4468B2},
}};

// A product without a row gets the first row, so the returned reference is valid for every input.
const Row& rowOf(Product product) {
  for (const auto& row : kRows)
    if (row.product == product) return row;
  return kRows[0];
}

// Expects 0xRRGGBB: 0x4A5A70 gives red 0x4A = 74, so 74 / 255 ≈ 0.29. Red isn't masked, so higher
// bits would push it above 1.
QColor hex(unsigned value) {
  return QColor::fromRgbF(static_cast<float>(value >> 16) / 255.0f,
                          static_cast<float>((value >> 8) & 0xFF) / 255.0f,
                          static_cast<float>(value & 0xFF) / 255.0f, 1.0f);
}

bool matches(const Row& row, std::string_view id) {
  std::string base(kMakerPrefix);
  base += '.';
  base += row.word;
  if (id == base) return true;
  if (row.match == Match::exact) return false;
  // The next character must be a dot: after a base ending in ".tarvik", ".tarvik.notes" matches
  // but ".tarvikx" doesn't.
  return id.size() > base.size() && id.substr(0, base.size()) == base && id[base.size()] == '.';
}

// Relaxed order is enough because no other data is published along with this value.
std::atomic<Appearance> gAppearance{Appearance::light};


}  // namespace

std::string_view rawValue(Product product) { return rowOf(product).word; }

std::optional<Product> productFromRawValue(std::string_view text) {
  for (const auto& row : kRows)
    if (row.word == text) return row.product;
  return std::nullopt;
}

// A missing id becomes an empty text, which matches no row since each base holds at least a dot,
// and so ends at the default.
Product resolve(std::optional<std::string_view> applicationId) {
  const std::string_view id = applicationId.value_or(std::string_view{});
  for (const auto& row : kRows)
    if (matches(row, id)) return row.product;
  return allCases[0];
}

std::optional<Appearance> scheme(std::string_view value) {
  if (value == "light") return Appearance::light;
  if (value == "dark") return Appearance::dark;
  return std::nullopt;
}

QColor ThemeColor::current() const { return resolved(effectiveAppearance()); }

Appearance effectiveAppearance() { return gAppearance.load(std::memory_order_relaxed); }
void setEffectiveAppearance(Appearance appearance) { gAppearance.store(appearance, std::memory_order_relaxed); }

Product product() {
  // Runs once; later calls return the same product.
  static const Product resolved = [] {
    const InfoDictionary& info = buildInfoDictionary();
    const auto id = info.find("CFBundleIdentifier");
    if (id == info.end()) return resolve(std::nullopt);
    return resolve(std::string_view(id->second));
  }();
  return resolved;
}

ThemeColor accentColor(Product p) { return {hex(rowOf(p).accentLight), hex(rowOf(p).accentDark)}; }
ThemeColor controlAccentColor(Product p) { return {hex(rowOf(p).controlLight), hex(rowOf(p).controlDark)}; }
QColor accentColor(Product p, bool dark) { return dark ? hex(rowOf(p).accentDark) : hex(rowOf(p).accentLight); }

const ThemeColor& accent() {
  static const ThemeColor color = accentColor(product());
  return color;
}

const ThemeColor& controlAccent() {
  static const ThemeColor color = controlAccentColor(product());
  return color;
}

const ThemeColor& warning() {
  static const ThemeColor color{QColor::fromRgbF(0.58f, 0.28f, 0.04f), QColor::fromRgbF(1.0f, 0.65f, 0.3f)};
  return color;
}

// Every carried row shares this canvas pair.
const ThemeColor& canvas() {
  static const ThemeColor color{QColor::fromRgbF(0.985f, 0.978f, 0.96f), QColor::fromRgbF(0.12f, 0.115f, 0.11f)};
  return color;
}

QPalette palette(Appearance appearance) {
  const bool dark = appearance == Appearance::dark;
  const QColor window = canvas().resolved(appearance);
  const QColor text = dark ? QColor(0xEE, 0xEB, 0xE6) : QColor(0x1F, 0x1E, 0x1C);
  const QColor base = dark ? QColor(0x26, 0x25, 0x23) : QColor(0xFF, 0xFF, 0xFF);
  const QColor alternate = dark ? QColor(0x2E, 0x2C, 0x2A) : QColor(0xF3, 0xF1, 0xEC);
  const QColor button = dark ? QColor(0x33, 0x31, 0x2E) : QColor(0xEF, 0xEC, 0xE6);
  const QColor disabledText = dark ? QColor(0x80, 0x7C, 0x76) : QColor(0x9A, 0x96, 0x90);
  // The highlight carries white text in both appearances, so it takes the control pair, whose dark
  // values are deeper than the accent's (0x56687F against 0xA9B8CC).
  const QColor highlight = controlAccent().resolved(appearance);
  const QColor link = accent().resolved(appearance);

  QPalette p;
  p.setColor(QPalette::Window, window);
  p.setColor(QPalette::WindowText, text);
  p.setColor(QPalette::Base, base);
  p.setColor(QPalette::AlternateBase, alternate);
  p.setColor(QPalette::ToolTipBase, base);
  p.setColor(QPalette::ToolTipText, text);
  p.setColor(QPalette::PlaceholderText, disabledText);
  p.setColor(QPalette::Text, text);
  p.setColor(QPalette::Button, button);
  p.setColor(QPalette::ButtonText, text);
  p.setColor(QPalette::BrightText, dark ? QColor(0xFF, 0x8A, 0x80) : QColor(0xC0, 0x20, 0x20));
  // Factors are percentages of brightness: in dark, 0x33 = 51 becomes about 66 with lighter(130)
  // and about 39 with darker(130).
  p.setColor(QPalette::Light, button.lighter(dark ? 130 : 110));
  p.setColor(QPalette::Midlight, button.lighter(dark ? 115 : 105));
  p.setColor(QPalette::Mid, button.darker(dark ? 130 : 120));
  p.setColor(QPalette::Dark, button.darker(dark ? 160 : 150));
  p.setColor(QPalette::Shadow, QColor(0, 0, 0));
  p.setColor(QPalette::Highlight, highlight);
  p.setColor(QPalette::HighlightedText, QColor(0xFF, 0xFF, 0xFF));
  p.setColor(QPalette::Link, link);
  p.setColor(QPalette::LinkVisited, link);
  // Must follow the calls above: setColor without a group writes all groups, so it would overwrite
  // these disabled colours.
  for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
    p.setColor(QPalette::Disabled, role, disabledText);
  p.setColor(QPalette::Disabled, QPalette::Highlight, button.darker(dark ? 110 : 115));
  return p;
}

}  // namespace AppTheme
