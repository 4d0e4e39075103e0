/*
 * Implements the lock-file calls of lock_file.h with POSIX descriptors and flock, whose lock
 * belongs to the open file and ends when it is closed. The holder's line is read and written with
 * pread and pwrite at offset 0, so the descriptor's position never matters. StillNamedBy compares
 * device and inode to detect that the path has meanwhile been removed or replaced.
 */
#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "system/files.h"
#include "system/lock_file.h"

namespace qw {

LockFileOpening OpenLockFile(const std::filesystem::path& path) {
  LockFileOpening opening;
  // O_NOFOLLOW makes the open fail when the last part of the path is a symbolic link. The 0644
  // mode is further reduced by the umask.
  opening.fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
  if (opening.fd >= 0) return opening;
  const int why = errno;
  // The first open's errno is saved because the second open can overwrite it, and it is what error
  // reports.
  opening.denied = why == EACCES || why == EPERM;
  if (opening.denied || why == EROFS) {
    // flock needs no write access: a file another user made is locked all the same.
    opening.writable = false;
    opening.fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (opening.fd >= 0) return opening;
  }
  opening.error = std::strerror(why);
  return opening;
}

std::string FileOwner(const std::filesystem::path& path) {
  struct stat info {};
  if (::lstat(path.c_str(), &info) != 0) return {};
  passwd entry{};
  passwd* found = nullptr;
  char buffer[1024];
  // When the user database has no entry, found stays null and the numeric uid is given instead.
  if (::getpwuid_r(info.st_uid, &entry, buffer, sizeof buffer, &found) == 0 && found != nullptr)
    return found->pw_name;
  return "uid " + std::to_string(info.st_uid);
}

LockTaken LockWhole(int fd, std::string& error) {
  if (::flock(fd, LOCK_EX | LOCK_NB) == 0) return LockTaken::kTaken;
  // EWOULDBLOCK means another open of the file holds the lock.
  if (errno == EWOULDBLOCK) return LockTaken::kHeldByAnother;
  error = std::strerror(errno);
  return LockTaken::kFailed;
}

bool StillNamedBy(int fd, const std::filesystem::path& path) {
  struct stat opened {};
  struct stat named {};
  // The files are the same only when both inode and device match, and either stat failing counts
  // as different.
  return ::fstat(fd, &opened) == 0 && ::stat(path.c_str(), &named) == 0 && opened.st_ino == named.st_ino &&
         opened.st_dev == named.st_dev;
}

std::string ReadLockLine(int fd, std::size_t size) {
  std::string buffer(size, '\0');
  const ssize_t got = ::pread(fd, buffer.data(), size, 0);
  // A failed read (-1) or an empty file gives an empty string.
  buffer.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
  return buffer;
}

bool WriteLockLine(int fd, const std::string& line) {
  // Truncating first means a shorter line leaves no tail of the longer one before it.
  return ::ftruncate(fd, 0) == 0 &&
         ::pwrite(fd, line.data(), line.size(), 0) == static_cast<ssize_t>(line.size());
}

}  // namespace qw
