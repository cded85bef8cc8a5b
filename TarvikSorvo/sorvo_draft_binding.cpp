/*
 * Gives views access to the open draft by id, not by reference. Rule writes pass through the
 * pipeline binding's edit() and set() to the model's setDraft(), and the id is checked again on
 * the way, so a stale binding changes nothing.
 */
#include "sorvo_draft_binding.h"

#include "sorvo_model.h"

SorvoDraftBinding::SorvoDraftBinding(SorvoModel& model, SorvoUUID id) : model_(&model), id_(id) {}

SorvoDraftBinding SorvoDraftBinding::openDraft(SorvoModel& model) {
  const auto& draft = model.draft();
  return SorvoDraftBinding(model, draft ? draft->id : SorvoUUID::random());
}

SorvoModel* SorvoDraftBinding::model() const { return model_.data(); }

bool SorvoDraftBinding::isCurrent() const {
  if (!model_) return false;
  const auto& draft = model_->draft();
  return draft && draft->id == id_;
}

SorvoPipeline SorvoDraftBinding::get() const {
  if (isCurrent()) return *model_->draft();
  SorvoSource source;
  source.kind = SorvoSourceKind::file;
  source.format = SorvoFormat::csv;
  source.credentialID = SorvoUUID::random().text();
  return SorvoPipeline("Untitled pipeline", source, "");
}

bool SorvoDraftBinding::set(const SorvoPipeline& pipeline) const {
  // Checked again even after edit() did so, because the change callback may have closed or
  // replaced the draft.
  if (!isCurrent() || pipeline.id != id_) return false;
  return model_->setDraft(pipeline);
}

bool SorvoDraftBinding::edit(const std::function<void(SorvoPipeline&)>& change) const {
  if (!isCurrent()) return false;
  SorvoPipeline copy = *model_->draft();
  change(copy);
  // Restores the id in case the callback assigned a whole new pipeline, which set() would
  // otherwise drop.
  copy.id = id_;
  return set(copy);
}

std::optional<SorvoRule> SorvoRuleBinding::get() const {
  if (!pipe_.isCurrent()) return std::nullopt;
  for (const auto& rule : pipe_.model()->draft()->rules) {
    if (rule.id == ruleID_) return rule;
  }
  return std::nullopt;
}

bool SorvoRuleBinding::set(SorvoRule rule) const {
  // The caller's id is overwritten before the comparison, so a rule differing only in id counts as
  // unchanged.
  rule.id = ruleID_;
  const auto current = get();
  if (!current) return false;
  // An unchanged rule is no edit: the draft (and everything that redraws
  // from it) stays as it is.
  if (*current == rule) return true;
  return pipe_.edit([&](SorvoPipeline& pipeline) {
    for (auto& stored : pipeline.rules) {
      // Only the first match is replaced, the same one get() returns.
      if (stored.id == ruleID_) {
        stored = rule;
        return;
      }
    }
  });
}

bool SorvoRuleBinding::edit(const std::function<void(SorvoRule&)>& change) const {
  auto rule = get();
  if (!rule) return false;
  change(*rule);
  return set(std::move(*rule));
}
