#include "watch/monitor_lock.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>

#include "text/encoding.h"

namespace qw {
namespace {

// The holder's line: "<pid> <front end>\n". More is never read.
constexpr std::size_t kHolderBytes = 128;

MonitorHolder ReadHolder(int fd) {
  char buffer[kHolderBytes] = {};
  const ssize_t got = ::pread(fd, buffer, sizeof buffer - 1, 0);
  MonitorHolder holder;
  if (got <= 0) return holder;
  const std::string text(buffer, static_cast<std::size_t>(got));
  const std::size_t space = text.find(' ');
  if (space == std::string::npos || space == 0 || space > 10) return holder;
  if (text.find_first_not_of("0123456789") != space) return holder;
  holder.pid = static_cast<pid_t>(std::stol(text.substr(0, space)));
  std::string name = text.substr(space + 1);
  if (const std::size_t end = name.find('\n'); end != std::string::npos) name.resize(end);
  // Only the names this program writes are shown; anything else in the file is no front end of ours.
  if (name == kWindowFrontEnd || name == kWatchFrontEnd || name == kPushFrontEnd) holder.frontEnd = name;
  return holder;
}

}  // namespace

std::filesystem::path MonitorLockPath(const std::filesystem::path& database) {
  std::error_code error;
  // A database not there yet has no links to follow; its name is its path.
  std::filesystem::path path = std::filesystem::weakly_canonical(std::filesystem::absolute(database), error);
  if (error) path = database;
  path += ".lock";
  return path;
}

MonitorLock& MonitorLock::operator=(MonitorLock&& other) noexcept {
  if (this != &other) {
    Release();
    fd_ = other.fd_;
    path_ = std::move(other.path_);
    other.fd_ = -1;
  }
  return *this;
}

void MonitorLock::Release() {
  if (fd_ < 0) return;
  // Removed while still locked: whoever opened it meanwhile finds, once it has the lock, that the name no
  // longer leads to it, and tries again (TryMonitorLock).
  ::unlink(path_.c_str());
  ::close(fd_);
  fd_ = -1;
}

namespace {

// The name of the user owning the file at path; "uid N" without one, "" when the file is not there.
std::string OwnerOf(const std::filesystem::path& path) {
  struct stat info {};
  if (::lstat(path.c_str(), &info) != 0) return {};
  passwd entry{};
  passwd* found = nullptr;
  char buffer[1024];
  if (::getpwuid_r(info.st_uid, &entry, buffer, sizeof buffer, &found) == 0 && found != nullptr)
    return found->pw_name;
  return "uid " + std::to_string(info.st_uid);
}

// The lock file opened to be written, or else to be read only (writable false): a lock needs no more, and
// another user's file (a root run's) is often readable. -1 with the error in attempt when neither works.
int OpenLockFile(const std::filesystem::path& path, MonitorLockAttempt& attempt, bool& writable) {
  writable = true;
  int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
  if (fd >= 0) return fd;
  const int why = errno;
  if (why == EACCES || why == EPERM || why == EROFS) {
    writable = false;
    fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd >= 0) return fd;
  }
  attempt.error = "cannot open " + path.string() + ": " + std::strerror(why);
  if (why == EACCES || why == EPERM) {
    attempt.owner = OwnerOf(path);
    if (!attempt.owner.empty()) {
      attempt.unopenable = path;
      attempt.error += " (the file belongs to " + attempt.owner + ")";
    }
  }
  return -1;
}

// The lock taken without waiting: its file's descriptor, -1 with the holder or the error in attempt.
int TryOnce(const std::filesystem::path& database, const std::string& frontEnd, MonitorLockAttempt& attempt) {
  const std::filesystem::path path = MonitorLockPath(database);
  // A few turns at most: each one lost means another holder let go in between.
  for (int turn = 0; turn < 8; ++turn) {
    bool writable = true;
    const int fd = OpenLockFile(path, attempt, writable);
    if (fd < 0) return -1;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
      const int why = errno;
      if (why == EWOULDBLOCK) {
        attempt.holder = ReadHolder(fd);
      } else {
        attempt.error = "cannot lock " + path.string() + ": " + std::strerror(why);
      }
      ::close(fd);
      return -1;
    }
    // The file locked must still be the one of that name, not one its last holder removed.
    struct stat opened {};
    struct stat named {};
    if (::fstat(fd, &opened) != 0 || ::stat(path.c_str(), &named) != 0 || opened.st_ino != named.st_ino ||
        opened.st_dev != named.st_dev) {
      ::close(fd);
      continue;
    }
    // Nobody holds a file this user may not write (one a root run left): removed while locked, as a holder
    // that lets go removes it, it gives way to one of the user's own, which can say who holds it.
    if (!writable && ::unlink(path.c_str()) == 0) {
      ::close(fd);
      continue;
    }
    const std::string line = std::to_string(::getpid()) + " " + frontEnd + "\n";
    if (::ftruncate(fd, 0) != 0 ||
        ::pwrite(fd, line.data(), line.size(), 0) != static_cast<ssize_t>(line.size())) {
      // The lock holds all the same (through a file open for reading only, too); the one refused only
      // learns less about it.
    }
    return fd;
  }
  attempt.error = "cannot lock " + path.string() + ": it keeps changing";
  return -1;
}

// Whether the holder is one that lets go soon: a push sender's look, or one that has not yet written its
// name (it may turn out to be a monitor, told on the next try).
bool LetsGoSoon(const MonitorHolder& holder) {
  return holder.frontEnd != kWindowFrontEnd && holder.frontEnd != kWatchFrontEnd;
}

}  // namespace

MonitorLockAttempt TryMonitorLock(const std::filesystem::path& database, const std::string& frontEnd) {
  const auto giveUp = std::chrono::steady_clock::now() + kShortHoldWait;
  MonitorLockAttempt attempt;
  int fd = TryOnce(database, frontEnd, attempt);
  // A monitor is never refused for a sender's short look; another sender need not wait for one.
  while (frontEnd != kPushFrontEnd && attempt.holder && LetsGoSoon(*attempt.holder) &&
         std::chrono::steady_clock::now() < giveUp) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    attempt = {};
    fd = TryOnce(database, frontEnd, attempt);
  }
  if (fd >= 0) attempt.lock = MonitorLock(fd, MonitorLockPath(database));
  return attempt;
}

std::string DescribeHolder(const MonitorHolder& holder) {
  std::string who = holder.frontEnd == kWatchFrontEnd    ? "qw-watch"
                    : holder.frontEnd == kWindowFrontEnd ? "the window"
                                                         : "another monitor";
  if (holder.pid > 0) who += " (pid " + std::to_string(holder.pid) + ")";
  return who;
}

std::string MonitorBusyMessage(const MonitorHolder& holder) {
  std::string who = holder.frontEnd == kWatchFrontEnd    ? "qw-watch"
                    : holder.frontEnd == kWindowFrontEnd ? QW_GBK("另一个窗口")
                                                         : QW_GBK("另一个监控程序");
  if (holder.pid > 0) who += QW_GBK("（进程 ") + std::to_string(holder.pid) + QW_GBK("）");
  return who + QW_GBK("正在监控这个数据库，停止它后才能在窗口中监控。");
}

std::string LockUnopenableMessage(const MonitorLockAttempt& attempt) {
  return QW_GBK("无法打开监控锁文件 ") + Utf8ToGbk(attempt.unopenable.string()) + QW_GBK("（属于 ") +
         Utf8ToGbk(attempt.owner) + QW_GBK("），无法确定是否有别的程序正在监控这个数据库。请删除这个文件，") +
         QW_GBK("或让当前用户可以读取它，然后再监控。");
}

}  // namespace qw
