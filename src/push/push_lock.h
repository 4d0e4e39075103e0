#pragma once
// One sender delivers a database's outbox: the window and qw-watch may both run a sender on the same
// database, and each would otherwise send the same message. The sender that holds this lock delivers; any
// other only makes its program's messages and stays idle until the lock is free. The lock is the operating
// system's (flock on a file beside the database), so it goes with a holder that dies, however it dies.
//
// The file, mavo.sdb.push-lock, stays beside the database once made: a holder that removed it could leave a
// second sender locking a file of the same name that the first no longer holds.

#include <filesystem>

namespace qw {

// The lock file of the database at path.
std::filesystem::path PushLockPath(const std::filesystem::path& database);

class PushLock {
 public:
  PushLock() = default;
  PushLock(PushLock&& other) noexcept : fd_(other.fd_), unavailable_(other.unavailable_) { other.fd_ = -1; }
  PushLock& operator=(PushLock&& other) noexcept;
  PushLock(const PushLock&) = delete;
  PushLock& operator=(const PushLock&) = delete;
  ~PushLock() { Release(); }

  bool Held() const { return fd_ >= 0; }
  // No lock can be had at all (a directory that refuses the file): every sender delivers, as before there
  // was a lock.
  bool Unavailable() const { return unavailable_; }
  void Release();

  // Takes the lock of the database at path without waiting; held on success.
  static PushLock Try(const std::filesystem::path& database);

 private:
  int fd_ = -1;
  bool unavailable_ = false;
};

}  // namespace qw
