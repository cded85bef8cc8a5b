/*
 * Turns a pipeline into the ordered list of cards the canvas shows, with texts taken from
 * SorvoLabels, and builds the spoken name of a card. Nothing is cached, so the list is only as
 * current as the pipeline passed in.
 */
#include "Editor/sorvo_flow_nodes.h"

#include "Editor/sorvo_labels.h"

std::vector<SorvoFlowNode> sorvoFlowNodes(const SorvoPipeline& pipe) {
  std::vector<SorvoFlowNode> nodes;
  // Room for origin, profile and destination besides the rules: four rules give six cards, or
  // seven with the profile.
  nodes.reserve(pipe.rules.size() + 3);
  nodes.push_back({SorvoStage::source(), QStringLiteral("Origin"), SorvoLabels::shortTitle(pipe.source.kind),
                   SorvoLabels::displayLocation(pipe.source), SorvoLabels::symbol(pipe.source.kind)});
  for (const auto& rule : pipe.rules) {
    nodes.push_back({SorvoStage::rule(rule.id), QString(), SorvoLabels::title(rule.operation),
                     SorvoLabels::canvasDetail(rule), SorvoLabels::symbol(rule.operation)});
  }
  if (pipe.includeProfile) {
    nodes.push_back({SorvoStage::profile(), QString(), QStringLiteral("Data profile"),
                     QStringLiteral("Counts & statistics"), QStringLiteral("chart.bar.xaxis")});
  }
  // The destination is pushed last and without condition, so even a pipeline without rules yields
  // two cards.
  nodes.push_back({SorvoStage::destination(), QStringLiteral("Destination"), SorvoLabels::title(pipe.outputFormat),
                   pipe.destination.empty() ? QStringLiteral("Choose folder")
                                            : SorvoLabels::lastPathComponent(pipe.destination),
                   QStringLiteral("folder")});
  return nodes;
}

QString sorvoFlowCardAccessibleName(const SorvoFlowNode& node, int number) {
  return QStringLiteral("Step ") + QString::number(number) + QStringLiteral(", ") + node.title +
         QStringLiteral(", ") + node.detail;
}
