// The monitor lock as the front ends and the push sender share it: a monitor is refused by another
// monitor at once, and never by a sender's short look; one lock for every name of a database. (A lock file
// another user left behind: monitor_lock_owner_test.cpp.)

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <system_error>
#include <thread>

#include "support/system_facilities.h"
#include "support/temp_dir.h"
#include "system/lock_file.h"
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
    if (attempt.holder) {
      EXPECT_EQ(attempt.holder->frontEnd, c.holder);
    }
  }
}

// The layout make install keeps (a program directory whose database is a link) and a linked directory.
TEST(MonitorLockTest, EveryNameOfADatabaseHasTheOneLockBesideTheRealFile) {
  test::TempDir dir;
  std::filesystem::create_directories(dir / "data");
  std::filesystem::create_directories(dir / "program");
  std::ofstream(dir / "data" / "mavo.sdb") << "";
  const std::filesystem::path real = dir / "data" / "mavo.sdb";
  std::error_code refused;
  std::filesystem::create_symlink(real, dir / "program" / "mavo.sdb", refused);
  if (!refused) std::filesystem::create_directory_symlink(dir / "data", dir / "linked", refused);
  // Windows makes links only for an administrator or in developer mode.
  if (refused) GTEST_SKIP() << "this user may not make symbolic links: " << refused.message();

  MonitorLockAttempt held = TryMonitorLock(dir / "program" / "mavo.sdb", kWatchFrontEnd);
  ASSERT_TRUE(held.lock.Held()) << held.error;
  EXPECT_TRUE(std::filesystem::exists(dir / "data" / "mavo.sdb.lock"));
  EXPECT_FALSE(std::filesystem::exists(dir / "program" / "mavo.sdb.lock"));
  for (const std::filesystem::path& name :
       {real, dir / "linked" / "mavo.sdb", dir / "program" / ".." / "program" / "mavo.sdb"}) {
    SCOPED_TRACE(name.string());
    const MonitorLockAttempt other = TryMonitorLock(name, kWindowFrontEnd);
    EXPECT_FALSE(other.lock.Held());
    ASSERT_TRUE(other.holder.has_value());
    EXPECT_EQ(other.holder->frontEnd, kWatchFrontEnd);
  }
}

// A lock file that cannot be opened is named with its owner: the user who made it, by the name they log on
// with; nothing for a file that is not there.
TEST(MonitorLockTest, ALockFileIsOwnedByTheUserWhoMadeIt) {
  test::TempDir dir;
  std::ofstream(dir / "mavo.sdb.lock") << "";
  ASSERT_FALSE(test::CurrentUserName().empty());
  EXPECT_EQ(FileOwner(dir / "mavo.sdb.lock"), test::CurrentUserName());
  EXPECT_EQ(FileOwner(dir / "missing.lock"), "");
}

}  // namespace
}  // namespace qw
