// The reader's rule written out directly: split the whole text into extended
// grapheme clusters with ICU and run the quoting state machine on each. Slow,
// and kept as the yardstick the byte scanner is tested against.

#include <unicode/brkiter.h>
#include <unicode/utext.h>

#include <memory>
#include <string>
#include <vector>

#include "csv_scan.h"
#include "sorvo/error.h"

namespace SorvoCSV {
namespace {

// Each view points into `text`, so the result is usable only while the caller's bytes live. Break
// positions over a UTF-8 UText are byte offsets and can cut the view directly: a two-byte é
// followed by a comma breaks at 0, 2 and 3.
std::vector<std::string_view> clusters(std::string_view text) {
  std::vector<std::string_view> out;
  if (text.empty()) return out;
  UErrorCode status = U_ZERO_ERROR;
  UText* ut = utext_openUTF8(nullptr, text.data(), static_cast<int64_t>(text.size()), &status);
  std::unique_ptr<icu::BreakIterator> it(icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
  if (U_FAILURE(status)) {
    utext_close(ut);
    throw SorvoError("Text segmentation is not available.");
  }
  it->setText(ut, status);
  int32_t start = it->first();
  for (int32_t end = it->next(); end != icu::BreakIterator::DONE; start = end, end = it->next())
    out.push_back(text.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(end - start)));
  // The iterator reads through `ut`, so it is released before `ut` is closed.
  it.reset();
  utext_close(ut);
  return out;
}

}  // namespace

SorvoTable scanReference(std::string_view text, char separator, std::size_t rowLimit,
                         Checkpoint checkpoint, void* context) {
  const std::vector<std::string_view> chars = clusters(text);
  const std::string sep(1, separator);
  // CR LF forms one cluster, so that pair ends one record, not two.
  auto isBreak = [](std::string_view c) { return c == "\n" || c == "\r" || c == "\r\n"; };

  RecordBuilder records(rowLimit);
  std::string field;
  bool inQuotes = false, quoteOpen = false, started = false, closed = false, afterClose = false;
  auto endField = [&] {
    records.field(field);
    field.clear();
    inQuotes = started = closed = afterClose = false;
  };

  std::size_t i = 0;
  while (i < chars.size()) {
    if (i % kCheckInterval == 0) checkpoint(context, i);
    const std::string_view c = chars[i];
    if (inQuotes) {
      // A doubled quote inside quotes stands for one: "a""b" yields a"b. A quote joined by a
      // combining mark is a different cluster, so it falls through as plain text.
      if (c == "\"" && i + 1 < chars.size() && chars[i + 1] == "\"") {
        field += '"';
        i += 2;
        continue;
      }
      if (c == "\"") {
        inQuotes = quoteOpen = false;
        afterClose = closed = true;
      } else {
        field += c;
      }
    } else if (c == sep) {
      endField();
    } else if (isBreak(c)) {
      endField();
      records.endRecord();
    } else if (c == "\"") {
      // Quotes may only open a field at its very start, so a"b fails here, as does a second quoted
      // part after a closed one.
      if (started || closed) throw SorvoError(std::string(Messages::malformed));
      inQuotes = quoteOpen = started = true;
      afterClose = closed = false;
      if (i + 1 == chars.size()) throw SorvoError(std::string(Messages::unclosed));
    } else {
      // After the closing quote only a separator, a line break or the end may follow; "a"b fails.
      if (afterClose) throw SorvoError(std::string(Messages::malformed));
      field += c;
      started = true;
      afterClose = false;
    }
    ++i;
  }

  if (quoteOpen) throw SorvoError(std::string(Messages::unclosed));
  // Text without a final line break still owes a record: "a,b" has b pending, and "a," owes an
  // empty last field. After a line break all three tests are false, so no extra record appears.
  if (started || afterClose || records.recordHasFields()) {
    endField();
    records.endRecord();
  }
  return records.finish();
}

}  // namespace SorvoCSV
