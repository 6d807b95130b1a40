// The idle watcher's decisions, driven with made-up idle events: when the
// saver starts, that a saver ending while the session is still idle (a
// crash) waits for the user's return, that every wait reads the settings
// afresh, and what --idle-after and --session-start change. And the settings
// themselves, read from a settings file.
#include "app/linux/idle_watcher.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/shell/settings_test_support.h"

namespace hl {
namespace {

using platform::IdleEvent;

// Records the watches asked for.
class FakeMonitor : public platform::IdleMonitor {
 public:
  const char* Name() const override { return "fake"; }
  int Descriptor() const override { return -1; }
  bool Watch(uint32_t milliseconds) override {
    watches.push_back(milliseconds);
    return !refuse;
  }
  void Unwatch() override { ++unwatches; }
  int Timeout() override { return -1; }
  IdleEvent Dispatch() override { return IdleEvent::kNone; }
  std::string LostReason() const override { return "gone"; }

  std::vector<uint32_t> watches;
  int unwatches = 0;
  bool refuse = false;
};

// Stored settings that the test changes between waits.
struct Stored {
  IdleSettings now{true, 300};
  int reads = 0;
  std::function<IdleSettings()> Loader() {
    return [this] {
      ++reads;
      return now;
    };
  }
};

TEST(IdleCycle, IdleStartsTheSaverAndTheNextWaitReadsTheSettingsAgain) {
  FakeMonitor monitor;
  Stored stored;
  IdleCycle cycle(&monitor, IdleWatcherOptions{}, stored.Loader());
  ASSERT_TRUE(cycle.Begin());
  EXPECT_EQ(monitor.watches, std::vector<uint32_t>{300000});
  EXPECT_FALSE(cycle.OnEvent(IdleEvent::kActive));  // no saver before idle
  ASSERT_TRUE(cycle.OnEvent(IdleEvent::kIdle));
  EXPECT_TRUE(cycle.SaverRunning());
  EXPECT_FALSE(cycle.OnEvent(IdleEvent::kIdle));  // one saver at a time
  // The key that ends the saver reaches the monitor too.
  stored.now.timeoutSeconds = 60;  // changed in the dialog while the saver ran
  EXPECT_FALSE(cycle.OnEvent(IdleEvent::kActive));
  ASSERT_TRUE(cycle.OnSaverEnded());
  EXPECT_EQ(monitor.watches, (std::vector<uint32_t>{300000, 60000}));
  EXPECT_EQ(cycle.WaitMilliseconds(), 60000u);
  EXPECT_TRUE(cycle.OnEvent(IdleEvent::kIdle));
}

TEST(IdleCycle, ASaverEndingWhileStillIdleComesBackOnlyAfterTheUserHas) {
  // The monitor's news of the user's return may come before or after the
  // saver's end; a crash has no return at all until the user moves.
  for (const bool activeFirst : {false, true}) {
    FakeMonitor monitor;
    Stored stored;
    IdleCycle cycle(&monitor, IdleWatcherOptions{}, stored.Loader());
    ASSERT_TRUE(cycle.Begin());
    ASSERT_TRUE(cycle.OnEvent(IdleEvent::kIdle));
    if (activeFirst) {
      cycle.OnEvent(IdleEvent::kActive);
      ASSERT_TRUE(cycle.OnSaverEnded());
    } else {
      ASSERT_TRUE(cycle.OnSaverEnded());  // crashed: nobody touched anything
      EXPECT_EQ(monitor.watches.size(), 1u);
      EXPECT_FALSE(cycle.OnEvent(IdleEvent::kIdle)) << "a crashed saver restarted at once";
      EXPECT_FALSE(cycle.SaverRunning());
      EXPECT_FALSE(cycle.OnEvent(IdleEvent::kActive));
    }
    EXPECT_EQ(monitor.watches.size(), 2u) << activeFirst;
    EXPECT_GE(monitor.unwatches, 1);
    EXPECT_TRUE(cycle.OnEvent(IdleEvent::kIdle)) << activeFirst;
  }
}

TEST(IdleCycle, TheOptionsAndTheStoredOnOff) {
  const struct {
    const char* name;
    IdleWatcherOptions options;
    IdleSettings stored;
    bool watches;          // Begin() starts a wait
    uint32_t milliseconds;
  } cases[] = {
      {"by hand, switched off", {"", 0, false}, {false, 600}, true, 600000},
      {"by hand, --idle-after", {"", 5, false}, {true, 600}, true, 5000},
      {"session start, on", {"", 0, true}, {true, 120}, true, 120000},
      {"session start, off", {"", 0, true}, {false, 120}, false, 0},
      {"session start, off, --idle-after", {"", 5, true}, {false, 120}, false, 0},
  };
  for (const auto& c : cases) {
    FakeMonitor monitor;
    IdleCycle cycle(&monitor, c.options, [&] { return c.stored; });
    EXPECT_EQ(cycle.Begin(), c.watches) << c.name;
    EXPECT_EQ(cycle.Ended(), !c.watches) << c.name;
    EXPECT_EQ(monitor.watches.empty() ? 0u : monitor.watches[0], c.milliseconds) << c.name;
  }
}

TEST(IdleCycle, SwitchedOffWhileTheSaverRanEndsASessionStartedWatcher) {
  FakeMonitor monitor;
  Stored stored;
  IdleCycle cycle(&monitor, IdleWatcherOptions{"", 0, true}, stored.Loader());
  ASSERT_TRUE(cycle.Begin());
  ASSERT_TRUE(cycle.OnEvent(IdleEvent::kIdle));
  stored.now.active = false;
  cycle.OnEvent(IdleEvent::kActive);
  EXPECT_FALSE(cycle.OnSaverEnded());
  EXPECT_TRUE(cycle.Ended());
  EXPECT_EQ(monitor.watches.size(), 1u);
}

TEST(IdleCycle, ARefusedWatchIsReported) {
  FakeMonitor monitor;
  monitor.refuse = true;
  IdleCycle cycle(&monitor, IdleWatcherOptions{}, [] { return IdleSettings{}; });
  cycle.Begin();
  EXPECT_TRUE(cycle.WatchRefused());
}

TEST(IdleSettingsFile, TheSystemValuesUnderControlPanelDesktop) {
  const struct {
    const char* name;
    const char* values;  // the lines of the key; nullptr: no file at all
    bool active;
    uint32_t seconds;
  } cases[] = {
      {"no file", nullptr, false, 300},
      {"on, ten minutes", "\"ScreenSaveActive\"=\"1\"\n\"ScreenSaveTimeOut\"=\"600\"\n", true, 600},
      {"off", "\"ScreenSaveActive\"=\"0\"\n\"ScreenSaveTimeOut\"=\"60\"\n", false, 60},
      {"a day", "\"ScreenSaveActive\"=\"1\"\n\"ScreenSaveTimeOut\"=\"86400\"\n", true, 86400},
      {"over a day", "\"ScreenSaveActive\"=\"1\"\n\"ScreenSaveTimeOut\"=\"86401\"\n", true, 300},
      {"not seconds", "\"ScreenSaveTimeOut\"=\"5m\"\n", false, 300},
      {"zero", "\"ScreenSaveTimeOut\"=\"0\"\n", false, 300},
      {"a number, not a string", "\"ScreenSaveActive\"=dword:00000001\n\"ScreenSaveTimeOut\"=dword:00000258\n", false,
       300},
  };
  for (const auto& c : cases) {
    testing_support::TempConfigHome home;
    if (c.values) {
      home.Write(std::string("REGEDIT4\n\n[HKEY_CURRENT_USER\\Control Panel\\Desktop]\n") + c.values + "\n");
    }
    const IdleSettings idle = LoadIdleSettings();
    EXPECT_EQ(idle.active, c.active) << c.name;
    EXPECT_EQ(idle.timeoutSeconds, c.seconds) << c.name;
  }
}

}  // namespace
}  // namespace hl
