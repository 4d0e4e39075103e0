#include "push/push_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#include <cerrno>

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
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

PushLock PushLock::Try(const std::filesystem::path& database) {
  PushLock lock;
  const std::filesystem::path path = PushLockPath(database);
  // Readable by all, so that a program of another user (a service run as root) is still seen.
  int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
  // flock needs no write access: a file another user made is locked all the same.
  if (fd < 0) fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) {
    lock.unavailable_ = true;
    return lock;
  }
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    lock.unavailable_ = errno != EWOULDBLOCK;
    ::close(fd);
    return lock;
  }
  lock.fd_ = fd;
  return lock;
}

}  // namespace qw
