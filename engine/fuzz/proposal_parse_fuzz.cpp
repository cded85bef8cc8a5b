// Any answer either becomes a proposal that keeps every promise of the
// parser, or is refused with SorvoError; nothing else may escape. An accepted
// proposal written back as a plain proposal object parses to the same rules.
// The first byte picks the provider.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <string>
#include <string_view>

#include "sorvo/error.h"
#include "sorvo/json_writer.h"
#include "sorvo/proposal.h"
#include "sorvo/text.h"

namespace {

bool sameFields(const SorvoRule& a, const SorvoRule& b) {
  return a.operation == b.operation && a.column == b.column && a.value == b.value && a.output == b.output &&
         a.columns == b.columns && a.groupBy == b.groupBy && a.comparison == b.comparison &&
         a.aggregate == b.aggregate && a.ascending == b.ascending;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const SorvoProvider provider = SorvoProviderNames::allCases[data[0] % 3];
  const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
  std::optional<SorvoProposal> parsed;
  try {
    parsed = SorvoProposal::parse(text, provider);
  } catch (const SorvoError&) {
    return 0;
  }
  if (parsed->explanation().empty() ||
      SorvoText::graphemeCount(parsed->explanation()) > SorvoProposal::explanationLimit ||
      parsed->rules().size() > SorvoProposal::ruleLimit)
    std::abort();
  std::set<SorvoUUID> ids;
  for (const auto& rule : parsed->rules()) ids.insert(rule.id);
  if (ids.size() != parsed->rules().size()) std::abort();

  SorvoJSON::Array rules;
  for (const auto& rule : parsed->rules()) rules.push_back(rule.toJSON(false));
  const std::string again = SorvoJSON::write(
      SorvoJSON::Value::object({{"explanation", SorvoJSON::Value::string(parsed->explanation())},
                                {"rules", SorvoJSON::Value::array(std::move(rules))}}),
      SorvoJSON::Layout::compact);
  const auto reparsed = SorvoProposal::parse(again, SorvoProvider::lmStudio);
  if (reparsed.explanation() != parsed->explanation() || reparsed.rules().size() != parsed->rules().size())
    std::abort();
  for (std::size_t i = 0; i < parsed->rules().size(); ++i)
    if (!sameFields(parsed->rules()[i], reparsed.rules()[i])) std::abort();
  return 0;
}
