#pragma once
// A lock file beside the database (the monitor lock, the push lock), locked whole and without waiting, that
// the system releases when its holder ends however it ends (flock on Linux, LockFileEx on Windows), and the
// line in it that names the holder.

#include <cstddef>
#include <filesystem>
#include <string>

namespace qw {

// The file at path, opened for reading and writing (created when missing, readable by every user, never
// through a symbolic link) and removable while open; -1 with the reason in error (UTF-8).
int OpenLockFile(const std::filesystem::path& path, std::string& error);
// An existing lock file this user may only read (another user's), opened for reading, which is enough to lock
// it; -1 when that fails too.
int OpenLockFileToRead(const std::filesystem::path& path);

enum class LockTaken { kTaken, kHeldByAnother, kFailed };
// Locks the open file, without waiting for another holder.
LockTaken LockWhole(int fd, std::string& error);

// The open file is still the one path names, not one removed by its last holder meanwhile.
bool StillNamedBy(int fd, const std::filesystem::path& path);

// The file's first bytes, at most size; and the file made to hold line alone.
std::string ReadLockLine(int fd, std::size_t size);
bool WriteLockLine(int fd, const std::string& line);

}  // namespace qw
