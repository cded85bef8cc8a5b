#pragma once

#include <QString>

#include <optional>

#include "Editor/sorvo_stage.h"
#include "sorvo/rule.h"

// The inspector header's texts for a stage; `rule` is the stage's rule
// when it is a rule stage and the rule still exists.
namespace SorvoInspectorTexts {

QString title(const SorvoStage& stage, const std::optional<SorvoRule>& rule);
QString guidance(const SorvoStage& stage, const std::optional<SorvoRule>& rule);

}  // namespace SorvoInspectorTexts
