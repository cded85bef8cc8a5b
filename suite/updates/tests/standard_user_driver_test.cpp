/*
 * Drives the real dialog of the standard user driver, finding its widgets by object name, and
 * checks that feed texts stay literal and that buttons, Escape and repeated clicks give the right
 * replies.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include "tarvik_updates/updater.h"

namespace {

// Finds the dialog whether or not it is visible; null if none has been created.
QWidget* dialog() {
  for (QWidget* top : QApplication::topLevelWidgets())
    if (top->objectName() == QLatin1String("updateDialog")) return top;
  return nullptr;
}

// Null when there is no dialog, or when no child has both this name and type T.
template <typename T>
T* part(const char* name) {
  QWidget* d = dialog();
  return d ? d->findChild<T*>(QLatin1String(name)) : nullptr;
}

}  // namespace

TEST(StandardUserDriver, FeedTextsShowAsPlainTextAndButtonsAnswer) {
  auto driver = makeStandardUserDriver(QStringLiteral("Tarvik Sorvo"));
  AppcastItem item;
  item.versionString = "46";
  // Shown as rich text, the tags would vanish and &beta; would become a letter, so the literal
  // comparisons below would fail.
  item.displayVersionString = "1.3 <i>&beta;</i>";
  item.notes = "<b>Bold?</b> &amp; more";
  std::vector<UpdaterUserDriver::Choice> replies;
  // All three questions add to `replies`, so its order at the end is Later, Escape, Install.
  driver->showUpdateFound(item, "1.0 (45)", [&](UpdaterUserDriver::Choice c) { replies.push_back(c); });
  ASSERT_NE(dialog(), nullptr);
  EXPECT_TRUE(dialog()->isVisible());
  EXPECT_EQ(part<QPlainTextEdit>("updateDialogNotes")->toPlainText(), QStringLiteral("<b>Bold?</b> &amp; more"));
  QLabel* detail = part<QLabel>("updateDialogDetail");
  EXPECT_EQ(detail->textFormat(), Qt::PlainText);
  EXPECT_TRUE(detail->text().contains(QStringLiteral("1.3 <i>&beta;</i>")));
  EXPECT_EQ(part<QPushButton>("updateDialogPrimary")->text(), QStringLiteral("Install"));
  part<QPushButton>("updateDialogSecondary")->click();  // Later
  EXPECT_FALSE(dialog()->isVisible());

  // Closing the window answers as its safe button does: Later.
  driver->showReadyToInstall(item, [&](UpdaterUserDriver::Choice c) { replies.push_back(c); });
  // The same button carries a different label at each stage.
  EXPECT_EQ(part<QPushButton>("updateDialogPrimary")->text(), QStringLiteral("Install and Relaunch"));
  QTest::keyClick(dialog(), Qt::Key_Escape);
  driver->showReadyToInstall(item, [&](UpdaterUserDriver::Choice c) { replies.push_back(c); });
  part<QPushButton>("updateDialogPrimary")->click();
  EXPECT_EQ(replies, (std::vector<UpdaterUserDriver::Choice>{UpdaterUserDriver::Choice::later,
                                                             UpdaterUserDriver::Choice::later,
                                                             UpdaterUserDriver::Choice::install}));

  // A reply is given once: a second click finds no question.
  int cancels = 0;
  driver->showDownloadProgress(10, 100, [&] { ++cancels; });
  // The pointer is kept so that both clicks reach the same button, the second after the callback
  // has been used.
  QPushButton* cancel = part<QPushButton>("updateDialogSecondary");
  cancel->click();
  cancel->click();
  EXPECT_EQ(cancels, 1);
}
