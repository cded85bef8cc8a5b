#include "sorvo/connectors.h"

#include <string>
#include <string_view>

#include "json_reader.h"
#include "source_fetch.h"
#include "sorvo/error.h"

namespace SorvoConnectors {
namespace {

// The source's format alone picks the reader, whatever a server announced.
SorvoTable parse(std::string_view bytes, const SorvoSource& source, const std::stop_token& stop) {
  switch (source.format) {
    case SorvoFormat::csv: return SorvoTable::csv(bytes, ',', SorvoTable::rowLimit, stop);
    case SorvoFormat::tsv: return SorvoTable::csv(bytes, '\t', SorvoTable::rowLimit, stop);
    case SorvoFormat::json: return SorvoTable::json(bytes, source.arrayKey);
  }
  throw SorvoError("Choose a source first.");  // unreachable: every format is handled above
}

}  // namespace

SorvoTable read(const SorvoSource& source, const std::optional<std::string>& bearer, std::stop_token stop) {
  sorvo_check_cancel(stop);  // checkpoint: start of the read
  if (source.location.empty()) throw SorvoError("Choose a source first.");
  switch (source.kind) {
    case SorvoSourceKind::file: {
      if (source.format != SorvoFormat::json)
        return parse(SorvoFetch::readFile(source.location, stop).view(), source, stop);
      // A JSON document is parsed where it was read, the parser's spare
      // bytes kept after it, rather than in a padded copy.
      SorvoFetch::FileBytes bytes = SorvoFetch::readFile(source.location, stop, SorvoJSONSource::readPadding);
      return SorvoJSONSource::readPadded(bytes.data(), bytes.size(), source.arrayKey);
    }
    case SorvoSourceKind::http: return parse(SorvoFetch::readHTTP(source.location, bearer, stop), source, stop);
    case SorvoSourceKind::sqlite: return sqliteRead(source, stop);
  }
  throw SorvoError("Choose a source first.");  // unreachable: every kind is handled above
}

}  // namespace SorvoConnectors
