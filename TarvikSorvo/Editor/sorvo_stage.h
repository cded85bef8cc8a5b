#pragma once

#include <cstddef>
#include <functional>

#include <QHashFunctions>

#include "sorvo/uuid.h"

// Which step of the open pipeline the editor talks about: the inspector's
// subject and every canvas card's identity. A rule stage holds the rule's id,
// never its position, so moving a rule keeps it selected and a removed rule's
// stage simply matches nothing any more. Lives only in view state; never
// saved.
class SorvoStage {
 public:
  // Declaration order is part of the hash; keep it.
  enum class Kind { source, rule, profile, destination, schedule, ai };

  static SorvoStage source() { return SorvoStage(Kind::source); }
  static SorvoStage rule(const SorvoUUID& id) { return SorvoStage(Kind::rule, id); }
  static SorvoStage profile() { return SorvoStage(Kind::profile); }
  static SorvoStage destination() { return SorvoStage(Kind::destination); }
  static SorvoStage schedule() { return SorvoStage(Kind::schedule); }
  static SorvoStage ai() { return SorvoStage(Kind::ai); }

  Kind kind() const { return kind_; }
  bool isRule() const { return kind_ == Kind::rule; }
  // The rule's id for a rule stage; all zero for every other kind.
  const SorvoUUID& ruleID() const { return id_; }

  // Same kind and, for rules, the same id.
  friend bool operator==(const SorvoStage&, const SorvoStage&) = default;

  // The kind's declaration index, then the id for a rule stage.
  std::size_t hash() const;

 private:
  explicit SorvoStage(Kind kind, SorvoUUID id = {}) : kind_(kind), id_(id) {}

  Kind kind_;
  SorvoUUID id_;  // all zero unless kind_ is rule, so defaulted == is the rule
};

template <>
struct std::hash<SorvoStage> {
  std::size_t operator()(const SorvoStage& stage) const noexcept { return stage.hash(); }
};

inline size_t qHash(const SorvoStage& stage, size_t seed = 0) noexcept {
  return qHashMulti(seed, stage.hash());
}
