#pragma once

#include <vector>

#include <QString>

#include "Editor/sorvo_stage.h"
#include "sorvo/pipeline.h"

// One card of the flow canvas: its identity and its texts. Rebuilt from the
// pipeline on every update.
struct SorvoFlowNode {
  SorvoStage id;
  QString role;    // small caption at the bottom; empty on rule and profile cards
  QString title;
  QString detail;
  QString symbol;  // a TarvikSymbols name
};

// The cards in order: the origin, one per rule, the data profile while
// statistics are on, the destination. A card's number is its index + 1.
std::vector<SorvoFlowNode> sorvoFlowNodes(const SorvoPipeline& pipe);

// "Step 3, Filter, status · is paid": what accessibility reads for a card.
QString sorvoFlowCardAccessibleName(const SorvoFlowNode& node, int number);
