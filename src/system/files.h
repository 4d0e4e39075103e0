#pragma once
// The file calls of the core, the same on every system. Files are opened binary (a "\r\n" stays two bytes)
// and are never inherited by child processes; paths are std::filesystem::path, wide on Windows, so a folder
// with Chinese characters works whatever the system's code page. Each call fails as its POSIX namesake does:
// -1 or false with errno set.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace qw {

// How OpenFile opens: read, write, or both; kCreate makes a missing file (kExclusive: only a missing one);
// kNoWait does not wait for a writer when the path names a pipe.
enum FileOpening : unsigned {
  kOpenRead = 1,
  kOpenWrite = 2,
  kOpenCreate = 4,
  kOpenExclusive = 8,
  kOpenNoWait = 16,
};

// A file descriptor, or -1 with errno set. mode (less the process's umask) is a created file's permissions.
int OpenFile(const std::filesystem::path& path, unsigned opening, unsigned mode = 0666);
// Like read and write on the descriptor; EINTR is retried.
long long ReadFile(int fd, void* buffer, std::size_t size);
bool WriteWhole(int fd, std::string_view bytes);
bool CloseFile(int fd);
bool TruncateFile(int fd, std::uint64_t size);
// The contents on the disk (fsync, _commit).
bool SyncFile(int fd);

struct FileFacts {
  bool regular = false;
  std::uint64_t size = 0;
  // Permission bits; Windows tells only whether the owner may write.
  unsigned mode = 0;
  unsigned links = 1;
  unsigned owner = 0;
  unsigned group = 0;
};
std::optional<FileFacts> FactsOf(int fd);
std::optional<FileFacts> FactsOfPath(const std::filesystem::path& path);
// What tells one file from another on its system (device and inode; volume and file index), links followed;
// none when nothing is at path.
struct FileIdentity {
  std::uint64_t device = 0;
  std::uint64_t index = 0;
  bool operator==(const FileIdentity&) const = default;
};
std::optional<FileIdentity> IdentityOf(int fd);
std::optional<FileIdentity> IdentityOfPath(const std::filesystem::path& path);
// The permission bits of a file (nothing to do where the system has none, as on Windows).
bool SetFileMode(int fd, unsigned mode);
bool SetPathMode(const std::filesystem::path& path, unsigned mode);
// Gives the file the owner and group in facts (nothing to do on Windows).
bool SetFileOwner(int fd, const FileFacts& facts);
// This process may write the file; may start the program.
bool MayWrite(const std::filesystem::path& path);
bool MayRun(const std::filesystem::path& path);
// The mode a newly created file gets from 0666.
unsigned CreationMode();

// Renames from over to, replacing a file of that name, as one step on the disk.
bool RenameOver(const std::filesystem::path& from, const std::filesystem::path& to);
// Makes a rename inside the folder last through a power cut, where the system needs that done apart.
void SyncFolder(const std::filesystem::path& folder);
bool RemoveFile(const std::filesystem::path& path);

// The running program's own file; empty when the system does not say.
std::filesystem::path ProgramFile();

// A path as UTF-8 bytes, as SQLite and the texts of messages take it, and back.
std::string PathUtf8(const std::filesystem::path& path);
std::filesystem::path PathFromUtf8(std::string_view utf8);

}  // namespace qw
