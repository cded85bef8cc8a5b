/*
 * Runs middle elision over a table of awkward texts at one font and width and checks what comes
 * back. The shown text is fed to the line counter, so the two functions are tested together. Short
 * texts must come through without an ellipsis, long ones must keep their first and last character.
 */
#include <gtest/gtest.h>

#include <QFont>
#include <QFontMetrics>

#include "tarvik_ui/text_elision.h"

namespace {

TEST(TarvikTextElision, FitsInTwoLinesKeepingBothEnds) {
  QFont font;
  // A size in pixels, not points, keeps the screen's resolution out of the measuring.
  font.setPixelSize(11);
  const int width = 128;
  struct Case {
    const char* what;
    QString text;
    bool elided;
  };
  const Case cases[] = {
      {"short", "status · is paid", false},
      {"empty", "", false},
      {"two words wrap", "Sum amount by region, year", false},
      {"long path", "/home/user/Reports/" + QString(300, 'x') + "/Quarterly results.csv", true},
      {"one long word", QString(10'000, 'w'), true},
      {"line breaks and tabs", QString("a\tb\nc"), false},
      {"right-to-left mark", QString("\u200F") + QString(500, 'z') + "end", true},
      {"astral characters", QString(400, QChar(0xD83D)).replace(QChar(0xD83D), QStringLiteral("\U0001F600")), true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const QString shown = TarvikTextElision::middleElided(c.text, font, width, 2);
    EXPECT_LE(TarvikTextElision::lineCount(shown, font, width), 2);
    EXPECT_EQ(shown.contains(QStringLiteral("\u2026")), c.elided);
    EXPECT_FALSE(shown.contains('\n'));
    EXPECT_FALSE(shown.contains('\t'));
    if (c.elided) {
      // Both ends survive, and as much as fits is kept.
      EXPECT_EQ(shown.front(), c.text.front());
      EXPECT_EQ(shown.back(), c.text.back());
      // Matching ends alone would also pass for one character, the ellipsis and one more, so the
      // length is checked too.
      EXPECT_GT(shown.size(), 20);
      // No character is cut in half.
      for (qsizetype i = 0; i < shown.size(); ++i) {
        if (shown[i].isHighSurrogate()) {
          EXPECT_TRUE(i + 1 < shown.size() && shown[i + 1].isLowSurrogate());
        }
        if (shown[i].isLowSurrogate()) {
          EXPECT_TRUE(i > 0 && shown[i - 1].isHighSurrogate());
        }
      }
    }
  }
  EXPECT_EQ(TarvikTextElision::middleElided("a\tb\nc", font, width, 2), "a b c");
  // Empty text takes no line, so the check in the loop is an upper bound and not an exact count.
  EXPECT_EQ(TarvikTextElision::lineCount("", font, width), 0);
  // One line asked: one line given.
  EXPECT_EQ(TarvikTextElision::lineCount(TarvikTextElision::middleElided(QString(200, 'q'), font, 60, 0), font, 60), 1);
}

}  // namespace
