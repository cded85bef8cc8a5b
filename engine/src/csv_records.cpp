#include <algorithm>
#include <utility>

#include "csv_scan.h"
#include "sorvo/error.h"
#include "utf8_check.h"

namespace SorvoCSV {

std::string_view decodedText(std::string_view data) {
  if (data.size() > SorvoTable::byteLimit) throw SorvoError(std::string(Messages::encoding));
  if (!SorvoUTF8::valid(data)) throw SorvoError(std::string(Messages::encoding));
  // U+FEFF is a control for grapheme breaking, so it is always a character of
  // its own and dropping its three bytes drops exactly that one character.
  if (data.starts_with("\xEF\xBB\xBF")) data.remove_prefix(3);
  return data;
}

void RecordBuilder::headerField(std::string_view text) {
  // Names past the widest valid header are only counted.
  if (header_.size() <= SorvoTable::columnLimit) header_.emplace_back(text);
}

void RecordBuilder::endRecord() {
  ++records_;
  if (!haveHeader_) {
    haveHeader_ = true;
    columnCount_ = fieldsInRecord_;
    if (columnCount_ > SorvoTable::columnLimit) keepRows_ = false;
  } else if (keepRows_) {
    if (fieldsInRecord_ != columnCount_) {
      keepRows_ = false;
      rows_ = {};
    } else {
      rows_.push_back(std::move(row_));
    }
  }
  fieldsInRecord_ = 0;
  startRow();
  if (records_ - 1 > rowLimit_) throw SorvoError(std::string(Messages::rowLimit));
}

void RecordBuilder::expectRows(std::size_t records) {
  // One row past the limit is still stored before the limit fails the read.
  const std::size_t most = std::min(rowLimit_, SorvoTable::rowLimit) + 1;
  if (keepRows_) rows_.reserve(std::min(records, most));
}

void RecordBuilder::startRow() {
  // Null cells until the fields overwrite them; a record with fewer fields
  // is ragged and its row is never kept.
  rowWidth_ = haveHeader_ && keepRows_ ? columnCount_ : 0;
  row_ = SorvoRow(rowWidth_);
}

SorvoTable RecordBuilder::finish() {
  if (records_ == 0) throw SorvoError(std::string(Messages::noHeader));
  if (!keepRows_) throw SorvoError(std::string(Messages::table));
  return SorvoTable(std::move(header_), std::move(rows_));
}

}  // namespace SorvoCSV
