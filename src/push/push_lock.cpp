#include "push/push_lock.h"

#include <string>

#include "system/files.h"
#include "system/lock_file.h"

namespace qw {

std::filesystem::path PushLockPath(const std::filesystem::path& database) {
  // Beside the file itself, however the database is reached (a symlinked install).
  std::error_code error;
  std::filesystem::path path = std::filesystem::weakly_canonical(database, error);
  if (error) path = database;
  path += ".push-lock";
  return path;
}

PushLock& PushLock::operator=(PushLock&& other) noexcept {
  if (this != &other) {
    Release();
    fd_ = other.fd_;
    unavailable_ = other.unavailable_;
    other.fd_ = -1;
  }
  return *this;
}

void PushLock::Release() {
  if (fd_ >= 0) CloseFile(fd_);
  fd_ = -1;
}

PushLock PushLock::Try(const std::filesystem::path& database) {
  PushLock lock;
  const std::filesystem::path path = PushLockPath(database);
  // Readable by all, so that a program of another user (a service run as root) is still seen.
  // Opened to be read only where it must be: a file another user made is locked all the same.
  const int fd = OpenLockFile(path).fd;
  if (fd < 0) {
    lock.unavailable_ = true;
    return lock;
  }
  std::string error;
  const LockTaken taken = LockWhole(fd, error);
  if (taken != LockTaken::kTaken) {
    lock.unavailable_ = taken == LockTaken::kFailed;
    CloseFile(fd);
    return lock;
  }
  lock.fd_ = fd;
  return lock;
}

}  // namespace qw
