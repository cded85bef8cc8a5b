/*
 * Generates pseudo-random order records and renders them as CSV or JSON text, or as tables read
 * back from that text. One generator, started from the seed, passes by reference through record(),
 * which yields one row of cell texts; each writer then applies its own quoting. A record takes the
 * same number of draws whatever values come out, so for one seed both formats describe the same
 * records. Records must be made in order, because each continues where the previous one left the
 * generator.
 */
#include "bench_data.h"

#include <array>
#include <cstdio>
#include <string_view>

namespace sorvo_bench {
namespace {

// The position here is the column's index everywhere: kNumeric and the f[...] assignments in
// record() follow the same order, so a column moved in one must move in all three.
constexpr std::array<std::string_view, kOrderColumns> kColumns = {
    "order_id", "order_date", "ship_date", "region",  "city",     "customer", "product",
    "category", "quantity",   "unit_price", "discount", "total",   "currency", "status",
    "priority", "sales_rep",  "channel",    "rating",   "updated", "note"};
// Which columns are numbers in the JSON form.
constexpr std::array<bool, kOrderColumns> kNumeric = {true,  false, false, false, false, false, false,
                                                      false, true,  true,  true,  true,  false, false,
                                                      true,  false, false, true,  false, false};

constexpr std::string_view kRegions[] = {"North", "South", "East", "West", "Central", "Île-de-France"};
constexpr std::string_view kCities[] = {"Oslo",   "Zürich",  "São Paulo", "Kraków", "Reykjavík",
                                        "Lisbon", "Dublin",  "Tallinn",   "Malmö",  "Québec",
                                        "Berlin", "Toronto", "Nagoya",    "Austin", "Perth"};
constexpr std::string_view kCustomers[] = {"Acme Ltd", "Nordlys AS", "Café Olé", "Bright & Co", "Müller GmbH",
                                           "Ōkami KK", "Zed Corp",   "Lumen SA", "Harbor Inc", "Renée Dupont"};
constexpr std::string_view kProducts[] = {"Desk lamp", "Office chair", "Notebook A5", "Monitor 27\"", "Cable, USB-C",
                                          "Stapler",   "Whiteboard",   "Headset",     "Keyboard",     "Mouse pad"};
constexpr std::string_view kCategories[] = {"Furniture", "Supplies", "Electronics", "Accessories"};
constexpr std::string_view kCurrencies[] = {"EUR", "USD", "NOK", "SEK", "CAD"};
constexpr std::string_view kStatuses[] = {"shipped", "pending", "cancelled", "returned", "delivered"};
constexpr std::string_view kReps[] = {"A. Berg", "J. Núñez", "K. Tanaka", "M. O'Brien", "S. Ilić", "L. Chen"};
constexpr std::string_view kChannels[] = {"web", "phone", "store", "partner"};
// Commas, double quotes and the line break force CSV quoting, the last two also need JSON escapes,
// and some entries need neither.
constexpr std::string_view kNotes[] = {
    "Leave at the front desk, ring twice",
    "Customer asked: \"deliver before noon\", if possible",
    "Fragile; pack with extra foam",
    "Second attempt\nafter missed delivery",
    "Gift wrap 🎁, no invoice in box",
    "Crème brûlée boxes — keep cool",
    "Call ahead 👍🏽 and confirm the address",
    "Label: e\u0301 n\u0303 a\u0308, print as shown",
    "Split into two parcels, over 20 kg",
    "Invoice to head office, ref \"PO-1182\"",
};

struct Random {
  std::uint64_t state;
  // Relies on unsigned 64-bit wraparound. A copied Random would replay the same values, so it is
  // passed by reference.
  std::uint64_t next() {  // splitmix64
    std::uint64_t z = (state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  // Gives 0 to n - 1 and needs n above zero. It takes one draw whatever n is, so lengthening a
  // list changes that column's picks without shifting the other columns.
  std::size_t below(std::size_t n) { return static_cast<std::size_t>(next() % n); }
  template <std::size_t N>
  std::string_view pick(const std::string_view (&list)[N]) {
    return list[below(N)];
  }
};

struct Field {
  std::string text;
  bool empty = false;  // an empty cell: "" in CSV, null or "" in JSON
};

// Treats each month as 28 days, so every result is a real calendar day. From day 336 the month
// wraps within 2024: day 364 gives 364 / 28 = 13, 13 % 12 = 1, hence 2024-02-01.
std::string date(Random& r, int offsetDays) {
  const int day = static_cast<int>(r.below(365)) + offsetDays;
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "2024-%02d-%02d", 1 + (day / 28) % 12, 1 + day % 28);
  return buffer;
}

std::string cents(std::uint64_t value) {
  char buffer[48];
  std::snprintf(buffer, sizeof buffer, "%llu.%02llu", static_cast<unsigned long long>(value / 100),
                static_cast<unsigned long long>(value % 100));
  return buffer;
}

std::array<Field, kOrderColumns> record(Random& r, std::size_t index) {
  std::array<Field, kOrderColumns> f;
  const std::uint64_t quantity = 1 + r.below(250);
  const std::uint64_t price = 199 + r.below(250'000);
  const std::uint64_t discountPercent = r.below(4) * 5;
  f[0].text = std::to_string(1'000'000 + index);
  f[1].text = date(r, 0);
  f[2].text = date(r, 3);
  f[3].text = r.pick(kRegions);
  f[4].text = r.pick(kCities);
  f[5].text = r.pick(kCustomers);
  f[6].text = r.pick(kProducts);
  f[7].text = r.pick(kCategories);
  f[8].text = std::to_string(quantity);
  f[9].text = cents(price);
  f[10].text = std::to_string(discountPercent);
  f[10].empty = r.below(40) == 0;
  // Multiplies before dividing, so only the final fraction of a cent is cut: 3 pieces at 1999 with
  // 15 percent off give 509745 / 100 = 5097, written 50.97. The largest product, about 6.25
  // billion, needs 64 bits.
  f[11].text = cents(quantity * price * (100 - discountPercent) / 100);
  f[12].text = r.pick(kCurrencies);
  f[13].text = r.pick(kStatuses);
  f[14].text = std::to_string(1 + r.below(5));
  f[15].text = r.pick(kReps);
  f[16].text = r.pick(kChannels);
  f[17].text = cents(100 + r.below(400));
  f[17].empty = r.below(25) == 0;
  // Hours run 10 to 23 and minutes 10 to 59, so both have two digits without padding.
  f[18].text = date(r, 10) + "T" + std::to_string(10 + r.below(14)) + ":" + std::to_string(10 + r.below(50)) + ":00Z";
  f[19].text = r.pick(kNotes);
  f[19].empty = r.below(12) == 0;
  // Blanking comes after the total is worked out, so a row with an empty discount cell still has
  // its percent in the total.
  for (Field& field : f)
    if (field.empty) field.text.clear();
  return f;
}

void appendCSVField(std::string& out, std::string_view text) {
  if (text.find_first_of(",\"\r\n") == std::string_view::npos) {
    out += text;
    return;
  }
  out += '"';
  for (char c : text) {
    // A quote inside a quoted field is doubled: Monitor 27" becomes "Monitor 27""".
    if (c == '"') out += '"';
    out += c;
  }
  out += '"';
}

void appendJSONString(std::string& out, std::string_view text) {
  out += '"';
  for (char c : text) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default: out += c;
    }
  }
  out += '"';
}

}  // namespace

std::string makeOrdersCSV(std::uint64_t seed) {
  std::string out;
  out.reserve(SorvoTable::byteLimit);
  for (std::size_t c = 0; c < kOrderColumns; ++c) {
    if (c) out += ',';
    out += kColumns[c];
  }
  out += "\r\n";
  Random r{seed};
  for (std::size_t i = 0; i < kOrderRows; ++i) {
    const auto fields = record(r, i);
    for (std::size_t c = 0; c < kOrderColumns; ++c) {
      if (c) out += ',';
      appendCSVField(out, fields[c].text);
    }
    out += "\r\n";
  }
  return out;
}

std::string makeOrdersJSON(std::uint64_t seed, std::size_t maxBytes) {
  std::string out = "[";
  out.reserve(maxBytes);
  std::string item;
  Random r{seed};
  for (std::size_t i = 0; i < kOrderRows; ++i) {
    const auto fields = record(r, i);
    item.clear();
    item += i == 0 ? "\n  {" : ",\n  {";
    for (std::size_t c = 0; c < kOrderColumns; ++c) {
      item += c == 0 ? "\"" : ", \"";
      item += kColumns[c];
      item += "\": ";
      // Numeric texts go in unquoted, so record() must fill these columns with valid JSON numbers;
      // an empty one would leave the member without a value, hence null.
      if (kNumeric[c])
        item += fields[c].empty ? std::string_view("null") : std::string_view(fields[c].text);
      else
        appendJSONString(item, fields[c].text);
    }
    item += '}';
    // The 2 is the closing line break and bracket. Stopping at the first record that does not fit,
    // rather than skipping it, keeps the result a prefix of the CSV's records.
    if (out.size() + item.size() + 2 > maxBytes) break;
    out += item;
  }
  out += "\n]";
  return out;
}

SorvoTable makeOrdersTable(std::uint64_t seed) {
  return SorvoTable::csv(makeOrdersCSV(seed), ',', SorvoTable::rowLimit);
}

SorvoTable makeOrdersTypedTable(std::uint64_t seed) { return SorvoTable::json(makeOrdersJSON(seed), ""); }

}  // namespace sorvo_bench
