// The monitor lock as the front ends and the push sender share it: a monitor is refused by another
// monitor at once, and never by a sender's short look.

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "support/temp_dir.h"
#include "watch/monitor_lock.h"

namespace qw {
namespace {

using namespace std::chrono_literals;

TEST(MonitorLockTest, OnlyAMonitorHoldingTheLockRefusesAnother) {
  struct Case {
    const char* holder;
    const char* taker;
    bool taken;  // once the holder lets go after a short while
  };
  const Case cases[] = {
      {kPushFrontEnd, kWindowFrontEnd, true},
      {kPushFrontEnd, kWatchFrontEnd, true},
      {kWatchFrontEnd, kWindowFrontEnd, false},
      {kWindowFrontEnd, kWatchFrontEnd, false},
      // Another sender's look waits for nothing: it looks again later.
      {kPushFrontEnd, kPushFrontEnd, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.holder) + " holding, " + c.taker + " taking");
    test::TempDir dir;
    const std::filesystem::path database = dir / "mavo.sdb";
    MonitorLockAttempt held = TryMonitorLock(database, c.holder);
    ASSERT_TRUE(held.lock.Held());
    std::thread release([lock = std::move(held.lock)]() mutable {
      std::this_thread::sleep_for(150ms);
      lock.Release();
    });
    const MonitorLockAttempt attempt = TryMonitorLock(database, c.taker);
    release.join();
    EXPECT_EQ(attempt.lock.Held(), c.taken);
    ASSERT_EQ(attempt.holder.has_value(), !c.taken);
    if (attempt.holder) EXPECT_EQ(attempt.holder->frontEnd, c.holder);
  }
}

}  // namespace
}  // namespace qw
