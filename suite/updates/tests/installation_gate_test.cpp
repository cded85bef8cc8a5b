/*
 * Calls the updater's delegate callbacks directly on a started AppUpdates and checks when a ready
 * installation is held, released or dropped. The install block handed over with a postponement is
 * the thing held: it runs once the busy test turns false, or the user agrees to close sessions,
 * and not at all once the cycle ends or aborts. Tests steer this through busy_ and the fake clock,
 * and read the result from installed_, the status line and the recorded signals.
 */
#include "support/updates_fixture.h"

using namespace std::chrono_literals;

namespace {

// Plays the updater against a started service: the callbacks arrive as
// the updater would send them, the gate's waits run on the fake clock.
class InstallationGate : public UpdatesFixture {
 protected:
  // The base SetUp comes first, since make() needs the install folder and the settings store it
  // creates. The busy test given here also counts its calls, which the fixture's started() does
  // not do.
  void SetUp() override {
    UpdatesFixture::SetUp();
    AppUpdates& service = make(info());
    service.start([this] {
      ++busyChecks_;
      return busy_;
    });
    ASSERT_TRUE(service.available());
    // One above the installed build 45; the same string is expected later in the pending-update
    // record.
    item_.versionString = "46";
  }

  AppUpdates& updates() { return *updates_; }
  // The same object seen through its delegate interface, which is how the updater calls it.
  UpdaterDelegate& updater() { return *updates_; }

  // An install block that notes the status line it saw when called.
  std::function<void()> block(const std::string& name) {
    // The status is read when the block runs, not when it is made, so an entry also shows that the
    // status line was set before the install began.
    return [this, name] { installed_.push_back(name + ": " + updates().status().toStdString()); };
  }

  AppcastItem item_;
  int busyChecks_ = 0;
  std::vector<std::string> installed_;
};

// An error in the domain that the two-argument constructor gives, in contrast to the row that
// names its own domain.
UpdaterError ours(int code) { return UpdaterError(code, "sentence"); }

}  // namespace

TEST_F(InstallationGate, AFreeHostInstallsAtOnce) {
  const QString before = updates().status();
  // False tells the updater to go on by itself. Running the block as well would install twice,
  // hence the check that installed_ stays empty.
  EXPECT_FALSE(updater().shouldPostponeRelaunchForUpdate(item_, block("first")));
  EXPECT_FALSE(updates().hasPendingInstallation());
  EXPECT_EQ(clock_->waiting(), 0u);
  EXPECT_EQ(updates().status(), before);
  EXPECT_TRUE(installed_.empty());  // the updater installs itself
}

TEST_F(InstallationGate, ABusyHostIsAskedEverySecondUntilFree) {
  busy_ = true;
  EXPECT_TRUE(updater().shouldPostponeRelaunchForUpdate(item_, block("first")));
  EXPECT_TRUE(updates().hasPendingInstallation());
  EXPECT_EQ(updates().status().toStdString(), AppUpdates::kWaitingForWork);
  // Drops the checks made inside the postponement call, so only those run by the clock are
  // counted.
  busyChecks_ = 0;
  // The 10 second limit ends the loop if the block is never run.
  while (installed_.empty() && clock_->now() < 10s) {
    clock_->advance(500ms);
    // The host turns free at 3.5 s, between two checks, so the one at 3 s still finds it busy and
    // the one at 4 s installs.
    if (clock_->now() >= 3500ms) busy_ = false;
  }
  ASSERT_EQ(installed_, std::vector<std::string>{std::string("first: ") + AppUpdates::kInstalling});
  EXPECT_EQ(busyChecks_, 5);  // at 0, 1, 2, 3 and 4 seconds
  EXPECT_EQ(clock_->now(), 4000ms);
  EXPECT_FALSE(updates().hasPendingInstallation());
  // Five more seconds show that the block is not run a second time.
  clock_->advance(5s);
  EXPECT_EQ(installed_.size(), 1u);
}

TEST_F(InstallationGate, ASecondPostponementDropsTheFirst) {
  busy_ = true;
  updater().shouldPostponeRelaunchForUpdate(item_, block("first"));
  // Stops halfway between two checks, so a wait of the first hold is still queued when the second
  // arrives. That leftover must not run the first block.
  clock_->advance(1500ms);
  updater().shouldPostponeRelaunchForUpdate(item_, block("second"));
  busy_ = false;
  clock_->advance(5s);
  EXPECT_EQ(installed_, std::vector<std::string>{std::string("second: ") + AppUpdates::kInstalling});
}

TEST_F(InstallationGate, ACycleEndingWhileHeldPostponesTheInstallation) {
  const QString before = updates().status();
  updater().didFinishUpdateCycle(nullptr);  // nothing held: nothing said
  EXPECT_EQ(updates().status(), before);

  busy_ = true;
  updater().shouldPostponeRelaunchForUpdate(item_, block("first"));
  // The end of the cycle drops the held block. Freeing the host and moving the clock afterwards
  // shows that a wait still queued no longer installs.
  updater().didFinishUpdateCycle(nullptr);
  EXPECT_EQ(updates().status().toStdString(), AppUpdates::kPostponed);
  EXPECT_FALSE(updates().hasPendingInstallation());
  busy_ = false;
  clock_->advance(5s);
  EXPECT_TRUE(installed_.empty());
}

TEST_F(InstallationGate, AbortsSetTheStatusLineClearTheHoldAndTheRecord) {
  struct Case {
    UpdaterError error;
    const char* message;
    bool failedEvent;
  };
  const Case cases[] = {
      {ours(UpdaterCode::noUpdate), AppUpdates::kUpToDate, false},
      {UpdaterError("OtherDomain", 1001, "other"), AppUpdates::kNotInstalled, true},
      {ours(UpdaterCode::installationCanceled), AppUpdates::kPostponed, false},
      {ours(UpdaterCode::installationDeferred), AppUpdates::kPostponed, false},
      {ours(UpdaterCode::archiveSignatureInvalid), AppUpdates::kNotInstalled, true},
      {ours(UpdaterCode::installFailed), AppUpdates::kNotInstalled, true},
  };
  for (const Case& c : cases) {
    // All rows use one service and one signals object, so events must be cleared for each row.
    signals_->events.clear();
    busy_ = true;
    // Writes the pending-update record anew in each round; without it the check that the record is
    // gone would prove nothing.
    updater().willInstallUpdate(item_);
    updater().shouldPostponeRelaunchForUpdate(item_, block("held"));
    updater().didAbortWithError(c.error);
    // A cycle ending with a block still held would read kPostponed. The kNotInstalled rows
    // therefore also show that this second callback leaves the message of the abort alone.
    updater().didFinishUpdateCycle(&c.error);
    EXPECT_EQ(updates().status().toStdString(), c.message) << c.error.code;
    EXPECT_FALSE(updates().hasPendingInstallation());
    EXPECT_FALSE(signals_->recorded) << c.error.code;
    EXPECT_EQ(signals_->events, c.failedEvent ? std::vector<TarvikEvent>{TarvikEvent::updateFailed}
                                              : std::vector<TarvikEvent>{})
        << c.error.code;
    busy_ = false;
    clock_->advance(3s);
    EXPECT_TRUE(installed_.empty());
  }
}

TEST_F(InstallationGate, CycleEventsAndThePendingUpdateRecord) {
  updater().didFindValidUpdate(item_);
  updater().didDownloadUpdate(item_);
  updater().willInstallUpdate(item_);
  // willInstallUpdate() adds no event; it only writes the record, with the item's versionString.
  EXPECT_EQ(signals_->events, (std::vector<TarvikEvent>{TarvikEvent::updateFound, TarvikEvent::updateDownloaded}));
  EXPECT_EQ(signals_->recorded, QStringLiteral("46"));
  EXPECT_TRUE(updater().allowedSystemProfileKeys().empty());
}

TEST_F(InstallationGate, SessionClosureConfirmation) {
  int asked = 0;
  bool answer = false;
  // The lambda reads `answer` at each call, so the test changes the user's reply by setting the
  // variable.
  updates().configureSessionClosureConfirmation([&] {
    ++asked;
    return answer;
  });

  // Not busy: released without asking.
  busy_ = true;
  updater().shouldPostponeRelaunchForUpdate(item_, block("free"));
  // With a confirmation configured, the waiting message is this one instead of kWaitingForWork.
  EXPECT_EQ(updates().status().toStdString(), AppUpdates::kWaitingForSessions);
  EXPECT_TRUE(updates().canCloseSessionsForUpdate());
  busy_ = false;
  // Tests the host again before asking. The block runs inside this call, without the clock moving.
  updates().closeSessionsAndInstallUpdate();
  EXPECT_EQ(asked, 0);
  EXPECT_EQ(installed_.size(), 1u);
  EXPECT_FALSE(updates().consumeSessionClosureApproval());

  // Busy, the user declines: still held.
  busy_ = true;
  updater().shouldPostponeRelaunchForUpdate(item_, block("declined"));
  // The block stays held after the refusal, and the next call releases this same one.
  updates().closeSessionsAndInstallUpdate();
  EXPECT_EQ(asked, 1);
  EXPECT_TRUE(updates().hasPendingInstallation());

  // Busy, the user agrees: released, the approval read once.
  answer = true;
  // busy_ is still true here: the user's approval releases the block without waiting for the host.
  updates().closeSessionsAndInstallUpdate();
  EXPECT_EQ(asked, 2);
  EXPECT_EQ(installed_.size(), 2u);
  EXPECT_TRUE(updates().consumeSessionClosureApproval());
  EXPECT_FALSE(updates().consumeSessionClosureApproval());
}

TEST_F(InstallationGate, PendingWorkAction) {
  int runs = 0;
  bool finishes = false;
  updates().configurePendingWorkAction(QStringLiteral("Finish & Update"), QStringLiteral("Waiting for the export."),
                                       [&] {
                                         ++runs;
                                         if (finishes) busy_ = false;
                                       });
  // The title is offered only while an installation is held, even though the action is already
  // configured.
  EXPECT_FALSE(updates().pendingWorkActionTitle());
  busy_ = true;
  updater().shouldPostponeRelaunchForUpdate(item_, block("work"));
  // The configured sentence takes the place of kWaitingForWork.
  EXPECT_EQ(updates().status(), QStringLiteral("Waiting for the export."));
  EXPECT_EQ(updates().pendingWorkActionTitle(), QStringLiteral("Finish & Update"));

  updates().resolvePendingWork();  // still busy afterwards: nothing installs
  EXPECT_EQ(runs, 1);
  EXPECT_TRUE(installed_.empty());
  EXPECT_TRUE(updates().hasPendingInstallation());
  // The regular checks go on after the action has run, and still find the host busy.
  clock_->advance(2s);
  EXPECT_TRUE(installed_.empty());

  finishes = true;
  // The action frees the host and the block runs within this call; the clock is not moved.
  updates().resolvePendingWork();
  EXPECT_EQ(runs, 2);
  EXPECT_EQ(installed_, std::vector<std::string>{std::string("work: ") + AppUpdates::kInstalling});
  updates().resolvePendingWork();  // nothing held any more
  EXPECT_EQ(runs, 2);
}
