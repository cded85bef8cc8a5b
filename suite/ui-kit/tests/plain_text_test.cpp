/*
 * Checks that helper functions make group boxes, menus, tooltips and labels show a text literally,
 * without reading ampersands as shortcuts or tags as markup.
 */
#include "tarvik_ui/plain_text.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QGroupBox>
#include <QLabel>
#include <QTextDocument>

namespace {

// What a reader sees of a tooltip: the rich text rendered back to plain.
QString shownToolTip(const QString& tip) {
  // Reading the tip as HTML and back means the test depends on what is displayed, not on how the
  // helper escapes it.
  QTextDocument doc;
  doc.setHtml(tip);
  return doc.toPlainText();
}

// Each ampersand is doubled, so "&&" becomes four. Menu text also turns a tab into a space, since
// Qt menus show what follows a tab in the shortcut column.
TEST(PlainTextTest, EachWidgetKindShowsTheTextAsItStands) {
  struct Case {
    QString text;
    QString mnemonicFree;
    QString menu;
  };
  const Case cases[] = {
      {QStringLiteral("Storage & schedules"), QStringLiteral("Storage && schedules"),
       QStringLiteral("Storage && schedules")},
      {QStringLiteral("&&"), QStringLiteral("&&&&"), QStringLiteral("&&&&")},
      {QStringLiteral("a\tb"), QStringLiteral("a\tb"), QStringLiteral("a b")},
      {QStringLiteral("<b>x</b>"), QStringLiteral("<b>x</b>"), QStringLiteral("<b>x</b>")},
      {QString(), QString(), QString()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text.toStdString());
    EXPECT_EQ(TarvikPlainText::mnemonicFree(c.text), c.mnemonicFree);
    EXPECT_EQ(TarvikPlainText::menuText(c.text), c.menu);
    QGroupBox box(TarvikPlainText::mnemonicFree(c.text));
    EXPECT_EQ(box.title(), c.mnemonicFree);
  }
}

TEST(PlainTextTest, ToolTipsShowMarkupAndAmpersandsLiterally) {
  const QString rtl = QStringLiteral("\u200Fname");
  const QString cases[] = {QStringLiteral("<b>x</b>"), QStringLiteral("a & b"),
                           QStringLiteral("&lt;"), QStringLiteral("one\ntwo"), rtl,
                           QString(10000, QLatin1Char('y'))};
  for (const auto& text : cases) {
    SCOPED_TRACE(text.left(40).toStdString());
    EXPECT_EQ(shownToolTip(TarvikPlainText::toolTip(text)), text);
  }
  // Has to stay empty instead of becoming empty markup, because Qt shows no tooltip for an empty
  // string.
  EXPECT_TRUE(TarvikPlainText::toolTip(QString()).isEmpty());
}

TEST(PlainTextTest, LabelsArePlainText) {
  QLabel* label = TarvikPlainText::label(QStringLiteral("<b>x</b> & y"));
  EXPECT_EQ(label->textFormat(), Qt::PlainText);
  EXPECT_EQ(label->text(), QStringLiteral("<b>x</b> & y"));
  // The label has no parent that would delete it.
  delete label;
}

}  // namespace
