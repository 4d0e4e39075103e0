#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "system/files.h"
#include "system/lock_file.h"

namespace qw {

int OpenLockFile(const std::filesystem::path& path, std::string& error) {
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
  if (fd < 0) error = std::strerror(errno);
  return fd;
}

int OpenLockFileToRead(const std::filesystem::path& path) {
  return ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
}

LockTaken LockWhole(int fd, std::string& error) {
  if (::flock(fd, LOCK_EX | LOCK_NB) == 0) return LockTaken::kTaken;
  if (errno == EWOULDBLOCK) return LockTaken::kHeldByAnother;
  error = std::strerror(errno);
  return LockTaken::kFailed;
}

bool StillNamedBy(int fd, const std::filesystem::path& path) {
  struct stat opened {};
  struct stat named {};
  return ::fstat(fd, &opened) == 0 && ::stat(path.c_str(), &named) == 0 && opened.st_ino == named.st_ino &&
         opened.st_dev == named.st_dev;
}

std::string ReadLockLine(int fd, std::size_t size) {
  std::string buffer(size, '\0');
  const ssize_t got = ::pread(fd, buffer.data(), size, 0);
  buffer.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
  return buffer;
}

bool WriteLockLine(int fd, const std::string& line) {
  return ::ftruncate(fd, 0) == 0 &&
         ::pwrite(fd, line.data(), line.size(), 0) == static_cast<ssize_t>(line.size());
}

}  // namespace qw
