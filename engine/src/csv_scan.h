#pragma once

// Internals of the delimited-text reader, shared by the reader, its tests and
// its fuzz target. Two scanners give the same answer: the reference one walks
// ICU extended grapheme clusters one by one; the fast one walks bytes and
// consults the grapheme break property only next to non-ASCII text.

#include <cstddef>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "sorvo/table.h"

namespace SorvoCSV {

// Called before the character (grapheme cluster) at `position` is examined,
// for every position that is a multiple of 4,096. It may throw (the reader
// passes SorvoCancelled through).
using Checkpoint = void (*)(void* context, std::size_t position);

inline constexpr std::size_t kCheckInterval = 4096;

// Size and UTF-8 check, then the byte-order mark dropped. Returns a view into
// `data`. Throws SorvoError "Choose a UTF-8 text file of up to 20 MB.".
std::string_view decodedText(std::string_view data);

// Scan decoded text into a table. Throw the reader's SorvoError messages, or
// whatever the checkpoint throws.
SorvoTable scanFast(std::string_view text, char separator, std::size_t rowLimit,
                    Checkpoint checkpoint, void* context);
SorvoTable scanReference(std::string_view text, char separator, std::size_t rowLimit,
                         Checkpoint checkpoint, void* context);

// The table or message of scanFast, read in slices of about `sliceBytes`
// on the work pool. The checkpoint runs every 4,096 characters of each
// slice, on the slice's thread. Where a slice fails or does not end at a
// record's end, the whole text is read again by scanFast, which alone tells
// which failure comes first; `readAgain`, when given, says whether it was.
// A text of one record, or too short for two slices, goes to scanFast at
// once (not counted as read again).
SorvoTable scanParallel(std::string_view text, char separator, std::size_t rowLimit, Checkpoint checkpoint,
                        void* context, std::size_t sliceBytes, bool* readAgain = nullptr);
// scanFast for texts under 1 MiB or without a second thread, else
// scanParallel with two slices a thread.
SorvoTable scanAuto(std::string_view text, char separator, std::size_t rowLimit, Checkpoint checkpoint,
                    void* context);

// Collects fields into the header and rows. Both scanners feed it, so they
// differ only in how they find the fields. Rows past a ragged record, or past
// a header wider than a table may be, are not stored: the read can only end
// with the table message then, and a hostile source must not cost memory.
class RecordBuilder {
 public:
  explicit RecordBuilder(std::size_t rowLimit) : rowLimit_(rowLimit) {}
  // Continues after a header of `headerWidth` fields read elsewhere: every
  // record is a row, and more than rowLimit of them fail.
  RecordBuilder(std::size_t rowLimit, std::size_t headerWidth)
      : rowLimit_(rowLimit),
        records_(1),
        columnCount_(headerWidth),
        haveHeader_(true),
        keepRows_(headerWidth <= SorvoTable::columnLimit) {
    startRow();
  }

  void field(std::string_view text) { field(text, nullptr); }
  // A field inside the source text, which stays readable up to `readableEnd`.
  void field(std::string_view text, const char* readableEnd) {
    // The row is made as wide as the header, of null cells, before its
    // fields come; each field's cell is then made right in its place. A
    // null cell owns nothing, so it is overwritten without being destroyed:
    // no capacity check, no look at the old cell, no copy through the stack.
    if (fieldsInRecord_ < rowWidth_)
      ::new (static_cast<void*>(row_.data() + fieldsInRecord_))
          SorvoCell(readableEnd ? SorvoCell::textWithin(text, readableEnd) : SorvoCell::text(text));
    else if (!haveHeader_)
      headerField(text);
    ++fieldsInRecord_;
  }
  // Throws SorvoError (row limit) once the records exceed the limit.
  void endRecord();
  // Room for about `records` rows at once, never more than a table holds.
  void expectRows(std::size_t records);
  bool recordHasFields() const { return fieldsInRecord_ > 0; }
  // Throws SorvoError (no header, or the table message).
  SorvoTable finish();

  // For joining slices read apart: records ended here, whether every row
  // so far was as wide as the header (and stored), and the parts.
  std::size_t recordCount() const { return records_; }  // the header included
  bool keepsRows() const { return keepRows_; }
  std::size_t columnCount() const { return columnCount_; }
  std::size_t rowCount() const { return rows_.size(); }
  std::vector<SorvoRow> takeRows() { return std::move(rows_); }
  std::vector<std::string> takeHeader() { return std::move(header_); }

 private:
  void headerField(std::string_view text);
  void startRow();

  std::size_t rowLimit_;
  std::size_t records_ = 0;
  std::size_t fieldsInRecord_ = 0;
  std::size_t columnCount_ = 0;  // fields of the header record
  std::size_t rowWidth_ = 0;     // cells of row_: the header's width while rows are kept, else 0
  bool haveHeader_ = false;
  bool keepRows_ = true;
  std::vector<std::string> header_;
  std::vector<SorvoRow> rows_;
  SorvoRow row_;
};

namespace Messages {
inline constexpr std::string_view encoding = "Choose a UTF-8 text file of up to 20 MB.";
inline constexpr std::string_view rowLimit =
    "This source exceeds the 100,000-row run limit. Narrow the source first.";
inline constexpr std::string_view malformed =
    "Malformed CSV quoting. Check the source file before running again.";
inline constexpr std::string_view unclosed = "A quoted CSV field is not closed.";
inline constexpr std::string_view noHeader = "The source needs a header row.";
inline constexpr std::string_view table =
    "Use up to 500 uniquely named columns and 100,000 complete rows.";
}  // namespace Messages

}  // namespace SorvoCSV
