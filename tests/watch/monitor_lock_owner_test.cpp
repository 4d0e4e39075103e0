// A lock file another user left behind, which only POSIX's file modes and owners make.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <string>

#include "support/temp_dir.h"
#include "support/unprivileged.h"
#include "text/encoding.h"
#include "watch/monitor_lock.h"

namespace qw {
namespace {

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
