// The monitor lock as the front ends and the push sender share it: a monitor is refused by another
// monitor at once, and never by a sender's short look; one lock for every name of a database; a lock file
// another user left behind.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <thread>

#include "support/temp_dir.h"
#include "support/unprivileged.h"
#include "text/encoding.h"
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

// The layout make install keeps (a program directory whose database is a link) and a linked directory.
TEST(MonitorLockTest, EveryNameOfADatabaseHasTheOneLockBesideTheRealFile) {
  test::TempDir dir;
  std::filesystem::create_directories(dir / "data");
  std::filesystem::create_directories(dir / "program");
  std::ofstream(dir / "data" / "mavo.sdb") << "";
  const std::filesystem::path real = dir / "data" / "mavo.sdb";
  std::filesystem::create_symlink(real, dir / "program" / "mavo.sdb");
  std::filesystem::create_directory_symlink(dir / "data", dir / "linked");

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

// Root's qw-watch, started by hand, leaves a lock file the user may read but not write (or not even read).
// The user's monitors still see a holder through it, take a lock nobody holds, and refuse one they cannot
// look into, naming the file and its owner.
TEST(MonitorLockTest, ALockFileOfAnotherUserIsReadOrNamed) {
  int held = -1;
  std::string owner;
  const auto file = [](const std::filesystem::path& dir, const char* name, mode_t mode) {
    // The program directory is the user's; only the file is not.
    struct stat info {};
    ::stat(dir.c_str(), &info);
    std::filesystem::create_directories(dir / name);
    EXPECT_EQ(::chown((dir / name).c_str(), info.st_uid, info.st_gid), 0);
    std::ofstream(dir / name / "mavo.sdb.lock") << "";
    ::chmod((dir / name / "mavo.sdb.lock").c_str(), mode);
    return dir / name / "mavo.sdb.lock";
  };
  const auto prepare = [&](const std::filesystem::path& dir) {
    owner = ::getpwuid(::geteuid())->pw_name;
    file(dir, "left", 0444);
    // A monitor of that user holds this one, and has said so in it.
    const std::filesystem::path lock = file(dir, "held", 0644);
    held = ::open(lock.c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_EQ(::flock(held, LOCK_EX), 0);
    const std::string line = std::to_string(::getpid()) + " qw-watch\n";
    ASSERT_EQ(::write(held, line.data(), line.size()), static_cast<ssize_t>(line.size()));
    ::chmod(lock.c_str(), 0444);
    file(dir, "closed", 0);
  };
  const pid_t holderPid = ::getpid();
  test::RunUnprivileged(
      [&](const std::filesystem::path& dir) {
        {
          MonitorLockAttempt left = TryMonitorLock(dir / "left" / "mavo.sdb", kWatchFrontEnd);
          ASSERT_TRUE(left.lock.Held()) << left.error;
          // Held now, it names its holder like any other: the window is refused at once.
          const auto asked = std::chrono::steady_clock::now();
          const MonitorLockAttempt window = TryMonitorLock(dir / "left" / "mavo.sdb", kWindowFrontEnd);
          ASSERT_TRUE(window.holder.has_value());
          EXPECT_EQ(window.holder->frontEnd, kWatchFrontEnd);
          EXPECT_EQ(window.holder->pid, ::getpid());
          EXPECT_LT(std::chrono::steady_clock::now() - asked, kShortHoldWait / 2);
        }
        const MonitorLockAttempt busy = TryMonitorLock(dir / "held" / "mavo.sdb", kWindowFrontEnd);
        ASSERT_TRUE(busy.holder.has_value()) << busy.error;
        EXPECT_EQ(busy.holder->pid, holderPid);

        const MonitorLockAttempt closed = TryMonitorLock(dir / "closed" / "mavo.sdb", kWindowFrontEnd);
        EXPECT_FALSE(closed.lock.Held());
        EXPECT_FALSE(closed.holder.has_value());
        EXPECT_EQ(closed.unopenable, dir / "closed" / "mavo.sdb.lock");
        EXPECT_EQ(closed.owner, owner);
        const std::string message = GbkToUtf8(LockUnopenableMessage(closed));
        EXPECT_NE(message.find((dir / "closed" / "mavo.sdb.lock").string()), std::string::npos) << message;
        EXPECT_NE(message.find("（属于 " + owner + "）"), std::string::npos) << message;
      },
      prepare);
  ::close(held);
}

}  // namespace
}  // namespace qw
