#pragma once

#include <QString>
#include <QWidget>

class QToolButton;

// A header that shows or hides its content. Starts collapsed. The header's
// text and symbol may change at any time; its accessible state says
// expandable and expanded or collapsed. `expandedChanged` fires on every
// change, from the user or from setExpanded.
class TarvikDisclosureGroup : public QWidget {
  Q_OBJECT
 public:
  explicit TarvikDisclosureGroup(const QString& title, QWidget* parent = nullptr);

  void setTitle(const QString& title);
  // A TarvikSymbols name shown after the chevron; empty for none.
  void setSymbol(const QString& symbol);
  // The content; owned from then on, the previous one deleted.
  void setContent(QWidget* content);
  QWidget* content() const { return content_; }

  bool isExpanded() const { return expanded_; }
  void setExpanded(bool expanded);

  QToolButton* header() const { return header_; }

 signals:
  void expandedChanged(bool expanded);

 protected:
  void changeEvent(QEvent* event) override;

 private:
  void render();

  QToolButton* header_;
  QWidget* content_ = nullptr;
  QString symbol_;
  bool expanded_ = false;
};
