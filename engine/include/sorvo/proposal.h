#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "sorvo/provider.h"
#include "sorvo/rule.h"

// A checked answer of a planning request: the model's explanation and the
// complete replacement rule list, each rule with a fresh identifier. Only
// parse() makes one; it has no stored form and no equality.
class SorvoProposal {
 public:
  static constexpr std::size_t answerByteLimit = 1'048'576;
  static constexpr std::size_t explanationLimit = 4'000;  // grapheme clusters
  static constexpr std::size_t ruleLimit = 30;

  // Turns the raw answer text of `provider` (untrusted model output) into a
  // proposal: unwraps the Claude result envelope or the Codex event stream
  // and a Markdown code fence, then accepts only an object with exactly an
  // explanation and a rules list of at most 30 rule objects.
  //
  // Throws SorvoError with one sentence: the answer is too large, is not a
  // valid proposal, is a Claude error envelope, or names the first rule
  // problem (operation, a field's type, comparison or aggregation). Pure
  // apart from the fresh rule identifiers; callable from any thread.
  static SorvoProposal parse(std::string_view text, SorvoProvider provider);

  // Not empty, at most 4,000 grapheme clusters, exactly as received.
  const std::string& explanation() const { return explanation_; }
  // 0–30 rules in the answer's order.
  const std::vector<SorvoRule>& rules() const { return rules_; }

 private:
  SorvoProposal(std::string explanation, std::vector<SorvoRule> rules)
      : explanation_(std::move(explanation)), rules_(std::move(rules)) {}

  std::string explanation_;
  std::vector<SorvoRule> rules_;
};
