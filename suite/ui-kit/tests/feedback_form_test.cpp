/*
 * Drives a feedback form the way a user would and compares its labels, the clipboard and the
 * requests reaching a test server with the expected values. Each test gets a TarvikSignals from
 * the fixture, builds a BetaSupportView on it and works through the view's child widgets. Loops
 * build a fresh view per case but keep one TarvikSignals, so what it and the server remember
 * carries over. Sending is asynchronous, so that test holds the reply, checks the state in
 * between, then releases it.
 */
#include "tarvik_ui/feedback.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>

#include "support/signals_fixture.h"
#include "tarvik_ui/app_theme.h"

namespace {

class FeedbackFormTest : public SignalsFixture {
 protected:
  // These point into one view's widget tree, so a Form must not outlive its view.
  struct Form {
    BetaSupportView* view;
    QPlainTextEdit* editor;
    QPushButton* send;
    QPushButton* copy;
    QPushButton* bug;
    QLabel* counter;
    QLabel* result;
  };

  // The initialisers follow the member order of Form. The three buttons share a type, so a swapped
  // pair would still compile and tests would click the wrong one.
  Form form(BetaSupportView& view) {
    return {&view,
            view.findChild<QPlainTextEdit*>(QStringLiteral("feedbackMessage")),
            view.findChild<QPushButton*>(QStringLiteral("sendReportButton")),
            view.findChild<QPushButton*>(QStringLiteral("copyReportButton")),
            view.findChild<QPushButton*>(QStringLiteral("bugReportSegment")),
            view.findChild<QLabel*>(QStringLiteral("feedbackCounter")),
            view.findChild<QLabel*>(QStringLiteral("feedbackResult"))};
  }
};

TEST_F(FeedbackFormTest, SendIsAllowedOnlyForMessagesWithinTheLimit) {
  const QString emoji = QString::fromUtf8("\xF0\x9F\x98\x80");  // outside the basic plane: two units
  struct Case {
    const char* name;
    QString message;
    QString counter;
    bool canSend;
  };
  // Length is counted in UTF-16 units, blanks included: 1998 letters plus the two-unit emoji make
  // 2000 and may be sent, 1999 plus the emoji make 2001 and may not. Blanks alone are counted too,
  // but the message needs some other character before Send is enabled.
  const Case cases[] = {
      {"empty", QString(), "0/2000 characters", false},
      {"2,000 units", QString(2000, QLatin1Char('a')), "2000/2000 characters", true},
      {"2,001 units", QString(2001, QLatin1Char('a')), "2001/2000 characters", false},
      {"two-unit character at the limit", QString(1998, QLatin1Char('a')) + emoji, "2000/2000 characters", true},
      {"two-unit character over the limit", QString(1999, QLatin1Char('a')) + emoji, "2001/2000 characters", false},
      {"blanks only", QStringLiteral("  \n\t \n"), "6/2000 characters", false},
      {"blanks around text", QStringLiteral("  hi \n"), "6/2000 characters", true},
      {"blanks count toward the limit", QStringLiteral("  ") + QString(1999, QLatin1Char('a')),
       "2001/2000 characters", false},
  };
  TarvikSignals& front = make(info());
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    BetaSupportView view(QStringLiteral("Tarvik Sorvo"), front);
    auto f = form(view);
    f.editor->setPlainText(c.message);
    EXPECT_EQ(f.counter->text(), c.counter);
    EXPECT_EQ(f.send->isEnabled(), c.canSend);
  }
}

TEST_F(FeedbackFormTest, ASendShowsItsStateAndOutcome) {
  struct Case {
    const char* name;
    int status;
    bool bug;
    QString result;
    bool kept;
  };
  const Case cases[] = {
      {"accepted", 200, false, QStringLiteral("Report sent. Thank you."), false},
      {"accepted bug report", 204, true, QStringLiteral("Report sent. Thank you."), false},
      {"refused", 500, false,
       QStringLiteral("Delivery could not be confirmed. Your message is preserved; retrying may duplicate a report."),
       true},
  };
  TarvikSignals& front = make(info());
  // The server's request list grows over the cases. The wait below needs one request more than
  // seen, and requests()[seen++] then picks the one this case sent.
  std::size_t seen = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    server_.setStatus(c.status);
    // Comes before the click, since an immediate reply could end the sending state before it is
    // checked.
    server_.hold();
    // The category is set on the shared front, so the bug choice of the second case could
    // otherwise reach the third, which expects plain feedback.
    front.setFeedbackIsBug(false);
    BetaSupportView view(QStringLiteral("Tarvik Sorvo"), front);
    auto f = form(view);
    const QString message = QStringLiteral("  The preview stops at 50 rows. \n");
    f.editor->setPlainText(message);
    if (c.bug) f.bug->click();
    EXPECT_EQ(view.findChild<QLabel*>(QStringLiteral("feedbackPrompt"))->text(),
              c.bug ? QStringLiteral("What happened, and what did you expect?")
                    : QStringLiteral("What would make this app better?"));
    f.send->click();

    // The server holds its reply: the form shows that it is sending.
    ASSERT_TRUE(QTest::qWaitFor([&] { return server_.requests().size() > seen; }, 20000));
    EXPECT_TRUE(view.sending());
    EXPECT_EQ(f.send->text(), QStringLiteral("Sending…"));
    EXPECT_FALSE(f.send->isEnabled());
    EXPECT_FALSE(f.editor->isEnabled());
    EXPECT_FALSE(f.bug->isEnabled());
    EXPECT_TRUE(f.copy->isEnabled());
    EXPECT_FALSE(f.result->isVisible() && !f.result->text().isEmpty());
    server_.release();

    ASSERT_TRUE(QTest::qWaitFor([&] { return !view.sending(); }, 20000));
    EXPECT_EQ(view.result(), c.result);
    EXPECT_EQ(f.result->text(), c.result);
    EXPECT_EQ(f.result->accessibleName(), c.result);
    EXPECT_EQ(f.send->text(), QStringLiteral("Send report"));
    // A refused message stays untrimmed for another try: 2 spaces, 29 characters, a space and a
    // line feed give the 33 below.
    EXPECT_EQ(view.message(), c.kept ? message : QString());
    EXPECT_EQ(f.counter->text(), c.kept ? QStringLiteral("33/2000 characters") : QStringLiteral("0/2000 characters"));

    const auto request = server_.requests()[seen++];
    EXPECT_EQ(request.path, "/base/v1/feedback");
    const QJsonObject sent = body(request);
    EXPECT_EQ(sent.value("message").toString(), message.trimmed());  // the client trims it
    EXPECT_EQ(sent.value("category").toString(), c.bug ? QStringLiteral("bug") : QStringLiteral("feedback"));
  }
}

TEST_F(FeedbackFormTest, CopyPutsTheUntrimmedMessageAndTheDetailsOnTheClipboard) {
  TarvikSignals& front = make(info(false));
  BetaSupportView view(QStringLiteral("Tarvik Sorvo"), front);
  auto f = form(view);
  // The view is not shown here, so isVisible() would be false whatever the label's own state;
  // isHidden() tells whether the label itself was hidden.
  EXPECT_TRUE(f.result->isHidden());
  f.editor->setPlainText(QStringLiteral(" crash on open \n"));
  EXPECT_FALSE(f.send->isEnabled());  // not configured
  EXPECT_FALSE(view.findChild<QLabel*>(QStringLiteral("notConfiguredNote"))->isHidden());
  f.copy->click();
  // The message ends in its own line feed and two more set off the metadata, hence three in a row.
  EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral(" crash on open \n\n\n") + front.reviewedMetadata());
  EXPECT_EQ(view.result(), QStringLiteral("Copied."));
  EXPECT_FALSE(f.result->isHidden());
  EXPECT_TRUE(settle(0).empty());
}

TEST_F(FeedbackFormTest, TheMessageKeepsTheCharactersAsTyped) {
  TarvikSignals& front = make(info(false));
  BetaSupportView view(QStringLiteral("Tarvik Sorvo"), front);
  auto f = form(view);
  // A no-break space stays one; the editor's line breaks become line feeds.
  f.editor->setPlainText(QString::fromUtf8("50\u00A0rows\nthen\u2028more"));
  const QString typed = QString::fromUtf8("50\u00A0rows\nthen\nmore");
  // QTextDocument::toPlainText() turns a no-break space into an ordinary one, so the view cannot
  // pass that text on unchanged. The count is 7 + 1 + 4 + 1 + 4 = 17.
  EXPECT_EQ(view.message(), typed);
  EXPECT_EQ(f.counter->text(), QStringLiteral("17/2000 characters"));
  f.copy->click();
  EXPECT_EQ(QGuiApplication::clipboard()->text(), typed + QStringLiteral("\n\n") + front.reviewedMetadata());
}

TEST_F(FeedbackFormTest, TheControlAccentTintFollowsTheAppearance) {
  using AppTheme::Appearance;
  const auto use = [](Appearance appearance) {
    AppTheme::setEffectiveAppearance(appearance);
    QApplication::setPalette(AppTheme::palette(appearance));
    QCoreApplication::processEvents();  // widgets learn of the new palette from the event loop
  };
  TarvikSignals& front = make(info());
  for (const Appearance made : {Appearance::light, Appearance::dark}) {
    SCOPED_TRACE(made == Appearance::dark ? "made in dark" : "made in light");
    use(made);
    // Inside a window, as in the feedback window's scroll area.
    QWidget window;
    auto* view = new BetaSupportView(QStringLiteral("Tarvik Sorvo"), front, &window);
    window.show();
    // Starting with dark makes a view built in light change at once, while one built in dark is
    // first checked in the appearance it was made in.
    for (const Appearance now : {Appearance::dark, Appearance::light, Appearance::dark}) {
      use(now);
      EXPECT_EQ(view->palette().color(QPalette::Highlight), AppTheme::controlAccent().resolved(now));
    }
  }
  // Appearance and palette belong to the whole process, so light is put back for later tests.
  use(Appearance::light);
}

}  // namespace
