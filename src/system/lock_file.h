#pragma once
// A lock file beside the database (the monitor lock, the push lock), locked whole and without waiting, that
// the system releases when its holder ends however it ends (flock on Linux, LockFileEx on Windows), and the
// line in it that names the holder.

#include <cstddef>
#include <filesystem>
#include <string>

namespace qw {

// How a lock file was opened: to be written, or to be read only where this user may not write it (another
// user's file, a read-only folder), which is enough to lock it.
struct LockFileOpening {
  int fd = -1;  // -1 when neither worked, with the reason in error (UTF-8)
  bool writable = true;
  bool denied = false;  // the system refused this user the file
  std::string error;
};
// The file at path, opened for reading and writing (created when missing, readable by every user, never
// through a symbolic link) and removable while open; or else opened for reading only.
LockFileOpening OpenLockFile(const std::filesystem::path& path);
// The name of the user owning the file at path; "" when the file is not there.
std::string FileOwner(const std::filesystem::path& path);

enum class LockTaken { kTaken, kHeldByAnother, kFailed };
// Locks the open file, without waiting for another holder.
LockTaken LockWhole(int fd, std::string& error);

// The open file is still the one path names, not one removed by its last holder meanwhile.
bool StillNamedBy(int fd, const std::filesystem::path& path);

// The file's first bytes, at most size; and the file made to hold line alone.
std::string ReadLockLine(int fd, std::size_t size);
bool WriteLockLine(int fd, const std::string& line);

}  // namespace qw
