#pragma once

#include <QPointer>

#include <functional>
#include <optional>

#include "sorvo/pipeline.h"
#include "sorvo/rule.h"
#include "sorvo/uuid.h"

class SorvoModel;

// The one way views edit the open draft. A binding names its draft by id:
// it reads the model's draft while that draft has the id and stores only
// then, so a late write (a field committing while it is torn down, a queued
// signal) can neither store the throw-away pipeline after the draft was
// closed nor overwrite another pipeline opened meanwhile. Cheap to copy;
// holds the model weakly. Main thread only.
class SorvoDraftBinding {
 public:
  SorvoDraftBinding(SorvoModel& model, SorvoUUID id);
  // Bound to whatever draft is open now; with none, to an id no draft has,
  // so it reads the throw-away pipeline and never stores.
  static SorvoDraftBinding openDraft(SorvoModel& model);

  const SorvoUUID& id() const { return id_; }
  SorvoModel* model() const;
  // The model's draft has this binding's id.
  bool isCurrent() const;

  // The draft while it is current; otherwise a throw-away "Untitled
  // pipeline" (file source, fresh credential id, no destination) that is
  // only returned, never stored.
  SorvoPipeline get() const;
  // Stores `pipeline` as the draft only while the draft is current and
  // `pipeline` carries the same id; false when the write was dropped.
  bool set(const SorvoPipeline& pipeline) const;
  // Reads the current draft, lets `change` edit the copy and stores it;
  // `change` is not called at all when the draft is not current.
  bool edit(const std::function<void(SorvoPipeline&)>& change) const;

 private:
  QPointer<SorvoModel> model_;
  SorvoUUID id_;
};

// One rule of the draft, named by its id. Every read and write looks the
// rule up again (never a cached index), so a rule moved meanwhile is still
// the one written and a write to a removed rule is dropped.
class SorvoRuleBinding {
 public:
  SorvoRuleBinding(SorvoDraftBinding pipe, SorvoUUID ruleID) : pipe_(std::move(pipe)), ruleID_(ruleID) {}

  const SorvoUUID& ruleID() const { return ruleID_; }
  const SorvoDraftBinding& pipe() const { return pipe_; }
  // The first rule with the id in the current draft, if any.
  std::optional<SorvoRule> get() const;
  // Replaces that rule with `rule`, keeping the rule's id; false when the
  // draft is not current or holds no such rule any more.
  bool set(SorvoRule rule) const;
  bool edit(const std::function<void(SorvoRule&)>& change) const;

 private:
  SorvoDraftBinding pipe_;
  SorvoUUID ruleID_;
};
