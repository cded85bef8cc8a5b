#pragma once

#include <array>
#include <optional>
#include <string_view>

#include <QColor>
#include <QPalette>

// The suite's theme: which product the running application is and the four
// colours every view uses. Each colour is one light/dark pair resolved
// against the process-wide effective appearance, so no view tests the
// appearance itself. Main thread only, except the pure lookups.
namespace AppTheme {

// The suite's products in their fixed order. Only this application's row and
// the fallback row are carried; the fallback is the first case.
enum class Product { tarvik, sorvo };

inline constexpr std::array<Product, 2> allCases{Product::tarvik, Product::sorvo};

// The maker's reverse-DNS prefix; the application's usual id is this
// followed by ".sorvo".
inline constexpr std::string_view kMakerPrefix = "com.tarvik";

// The lower-case product word (the case's name).
std::string_view rawValue(Product product);
// The case whose word equals `text` exactly (case-sensitive), else nothing.
std::optional<Product> productFromRawValue(std::string_view text);

// The product for an application id; a missing id counts as empty. Never
// fails: an id no row matches gives the first case.
Product resolve(std::optional<std::string_view> applicationId);

enum class Appearance { light, dark };

// "light" and "dark" map to their appearance; any other text (including
// "system" and other letter cases) to nothing.
std::optional<Appearance> scheme(std::string_view value);

// One colour pair; `current()` resolves it against effectiveAppearance().
struct ThemeColor {
  QColor light;
  QColor dark;
  QColor resolved(Appearance appearance) const { return appearance == Appearance::dark ? dark : light; }
  QColor current() const;
};

// The appearance every ThemeColor resolves against; set by TarvikAppearance
// (or a test). Starts light.
Appearance effectiveAppearance();
void setEffectiveAppearance(Appearance appearance);

// The running application's product, resolved once from this build's
// table ("CFBundleIdentifier"; missing when the build sets none).
Product product();

// The four static colours, built once and shared.
const ThemeColor& accent();
const ThemeColor& controlAccent();
const ThemeColor& warning();
const ThemeColor& canvas();

// A product's pairs, built on each call; and the fixed values of one side.
ThemeColor accentColor(Product product);
ThemeColor controlAccentColor(Product product);
QColor accentColor(Product product, bool dark);

// The Fusion palette of one appearance: canvas as window background,
// control accent as highlight, accent for links.
QPalette palette(Appearance appearance);

}  // namespace AppTheme
