#pragma once
// One monitor per database: the window's monitoring and qw-watch each hold this lock while they fetch and
// store, so no two of them fetch every page twice and race for the same markers. The lock is the operating
// system's (flock on a file beside the database), so it goes with a holder that dies, however it dies; the
// file says who holds it, for the message of the one refused. A holder that lets go removes the file, so the
// program directory keeps none while nothing monitors; one that died leaves it, unlocked, to the next.

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>

namespace qw {

struct MonitorLockAttempt;

// How long a monitor waits for a holder that lets go soon (TryMonitorLock).
inline constexpr std::chrono::milliseconds kShortHoldWait{6000};

// The front ends that monitor, as the lock file names them.
inline constexpr char kWindowFrontEnd[] = "quillwatch";
inline constexpr char kWatchFrontEnd[] = "qw-watch";
// The push sender, for the moment it reads back what another run's crash left.
inline constexpr char kPushFrontEnd[] = "push";

// Who holds the lock, as its file says; pid 0 when the file could not be read (the holder has only just
// taken it).
struct MonitorHolder {
  pid_t pid = 0;
  std::string frontEnd;
};

// The lock file of the database at path: its real path, every link followed, with ".lock" added. A database
// reached through a link (the install's layout, a second name) has one lock, however it is named.
std::filesystem::path MonitorLockPath(const std::filesystem::path& database);

class MonitorLock {
 public:
  MonitorLock() = default;
  MonitorLock(MonitorLock&& other) noexcept : fd_(other.fd_), path_(std::move(other.path_)) {
    other.fd_ = -1;
  }
  MonitorLock& operator=(MonitorLock&& other) noexcept;
  MonitorLock(const MonitorLock&) = delete;
  MonitorLock& operator=(const MonitorLock&) = delete;
  ~MonitorLock() { Release(); }

  bool Held() const { return fd_ >= 0; }
  void Release();

 private:
  friend MonitorLockAttempt TryMonitorLock(const std::filesystem::path&, const std::string&);
  MonitorLock(int fd, std::filesystem::path path) : fd_(fd), path_(std::move(path)) {}
  int fd_ = -1;
  std::filesystem::path path_;
};

struct MonitorLockAttempt {
  MonitorLock lock;  // held on success
  // When another monitor holds the lock.
  std::optional<MonitorHolder> holder;
  // When the lock file could not be opened or locked for another reason (UTF-8, for the user).
  std::string error;
  // When a lock file is there that this user can open neither to write nor to read (one a root run left,
  // say): whether another monitor holds it cannot be told. Its path and its owner's name, for the message.
  std::filesystem::path unopenable;
  std::string owner;
};

// Takes the lock of the database at path for frontEnd without waiting for a monitor that holds it. A push
// sender holds it only for a short look (a read and a write of the database, kBusyTimeoutMs at worst): a
// monitor waits up to kShortHoldWait for that to end, as for a holder that has not yet written its name.
// The lock file is created when missing; a directory that refuses it leaves the attempt failed with its
// reason. A lock file this user may only read is locked through a descriptor open for reading (the lock needs
// no more), so a holder is still seen.
MonitorLockAttempt TryMonitorLock(const std::filesystem::path& database, const std::string& frontEnd);

// "qw-watch (pid 123)" or "the window (pid 123)", for messages in English.
std::string DescribeHolder(const MonitorHolder& holder);
// The window's message while another monitor holds the database; GBK.
std::string MonitorBusyMessage(const MonitorHolder& holder);
// The window's message for a lock file it cannot open (attempt.unopenable), naming it and its owner; GBK.
std::string LockUnopenableMessage(const MonitorLockAttempt& attempt);

}  // namespace qw
