#pragma once

#include <functional>
#include <optional>
#include <vector>

#include <QHash>
#include <QScrollArea>

#include "Editor/sorvo_canvas_layout.h"
#include "Editor/sorvo_flow_nodes.h"
#include "Editor/sorvo_stage.h"
#include "sorvo/pipeline.h"

class QMenu;
class SorvoAddStepMenu;
class SorvoFlowCard;
class SorvoFlowCanvasContent;

// What the flow canvas asks of the editor. The canvas changes nothing
// itself: every change goes through these. The editor's insert selects the
// new rule; move swaps with the neighbour and does nothing at the ends;
// remove with a rule stage deletes it, with the profile stage turns
// statistics off; all of them refuse while busy or read-only.
struct SorvoFlowCanvasActions {
  std::function<void(const std::optional<SorvoStage>& selection)> select;  // the editor's selection binding
  std::function<void(SorvoOperation operation, int index)> insert;
  std::function<void(const SorvoUUID& rule, int offset)> move;  // offset -1 or +1
  std::function<void(const SorvoStage& stage)> remove;
};

// The Flow tab: the pipeline as a chain of cards on a dotted background,
// joined by curved arrows, with a plus menu on every arrow that leaves the
// origin or a rule. Clicking a card selects it, clicking it again deselects
// it; each card's context menu edits, moves or removes it. The editor calls
// setPipeline / setSelection / setBusy whenever its state changes; each
// call renders the whole canvas again (cards keep their widgets by stage,
// so focus stays on a moved card). Cards are found by objectName
// "flowCard<number>", plus menus by "addStepMenu<connection index>".
class SorvoFlowCanvas : public QScrollArea {
  Q_OBJECT
 public:
  static constexpr int kMaxRules = 30;

  explicit SorvoFlowCanvas(SorvoFlowCanvasActions actions, QWidget* parent = nullptr);

  void setPipeline(const SorvoPipeline& pipe);
  void setSelection(const std::optional<SorvoStage>& selection);
  void setBusy(bool busy);

  const std::optional<SorvoStage>& selection() const { return selection_; }
  const std::vector<SorvoFlowNode>& nodes() const { return nodes_; }
  const SorvoCanvasLayout& layoutValue() const { return layout_; }
  SorvoFlowCard* card(const SorvoStage& id) const { return cards_.value(id, nullptr); }

  // The context menu of the card `id` (entries "editAction",
  // "moveEarlierAction", "moveLaterAction", "removeStepAction",
  // "removeOverviewAction"); the caller owns it. Null for a stage without
  // a card.
  QMenu* contextMenu(const SorvoStage& id, QWidget* parent = nullptr);

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void changeEvent(QEvent* event) override;
  bool viewportEvent(QEvent* event) override;

 private:
  friend class SorvoFlowCanvasContent;
  void render();
  void renderOnce();
  void cardClicked(const SorvoStage& id);
  void writeSelection(const std::optional<SorvoStage>& selection);
  // The width the columns come from: the viewport's width without a
  // vertical scroll bar, so the bar's coming and going never re-flows.
  QSizeF layoutViewport() const;

  SorvoFlowCanvasActions actions_;
  SorvoFlowCanvasContent* content_;
  SorvoPipeline pipe_;
  std::optional<SorvoStage> selection_;
  bool busy_ = false;
  bool rendering_ = false;
  bool renderAgain_ = false;
  std::vector<SorvoFlowNode> nodes_;
  SorvoCanvasLayout layout_{0, QSizeF()};
  QPointF offset_;  // content coordinates of the layout's origin
  QHash<SorvoStage, SorvoFlowCard*> cards_;
  std::vector<SorvoAddStepMenu*> menus_;
};
