/*
 * Implements the file calls of system/files.h on Windows with the C runtime's descriptor
 * functions, and with Win32 handles where the runtime has nothing to match. Paths go to the
 * wide-character calls, so names outside the current code page still open. File facts come from
 * _stat64 results, which one helper turns into FileFacts. Identities come from a handle's volume
 * serial and file index. The descriptor form borrows the handle behind the descriptor, while the
 * path form opens and closes its own. Only RenameOver turns Win32 errors into errno.
 */
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <vector>

#include "system/files.h"

namespace qw {
namespace {

FileFacts FactsFrom(const struct _stat64& info) {
  FileFacts facts;
  // Only a regular file counts, so folders and devices give false.
  facts.regular = (info.st_mode & _S_IFMT) == _S_IFREG;
  // st_size is signed, and a negative value becomes 0 so the unsigned size stays small.
  facts.size = info.st_size > 0 ? static_cast<std::uint64_t>(info.st_size) : 0;
  // The C library reports a read-only file as 0444 and any other as 0666.
  facts.mode = info.st_mode & 0777;
  facts.links = static_cast<unsigned>(info.st_nlink);
  return facts;
}

// errno for the system's last error, as far as the core tells them apart.
void SetErrnoFromSystem() {
  // Any code not listed maps to EIO, including success when no error was set.
  switch (GetLastError()) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
      errno = ENOENT;
      break;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
      errno = EACCES;
      break;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      errno = ENOSPC;
      break;
    case ERROR_ALREADY_EXISTS:
    case ERROR_FILE_EXISTS:
      errno = EEXIST;
      break;
    default:
      errno = EIO;
  }
}

}  // namespace

int OpenFile(const std::filesystem::path& path, unsigned opening, unsigned mode) {
  // _O_BINARY stops line-ending translation and _O_NOINHERIT keeps the descriptor from child
  // processes.
  int flags = _O_BINARY | _O_NOINHERIT;
  // Asking for neither read nor write opens the file read-only.
  if ((opening & kOpenRead) && (opening & kOpenWrite)) {
    flags |= _O_RDWR;
  } else {
    flags |= (opening & kOpenWrite) ? _O_WRONLY : _O_RDONLY;
  }
  if (opening & kOpenCreate) flags |= _O_CREAT;
  // Exclusive creation implies creation, so _O_EXCL never comes without _O_CREAT.
  if (opening & kOpenExclusive) flags |= _O_CREAT | _O_EXCL;
  // Only the owner's write bit means anything here: without it the file is made read-only.
  const int permission = _S_IREAD | ((mode & 0200) ? _S_IWRITE : 0);
  // The permission only matters when this call creates the file.
  return ::_wopen(path.c_str(), flags, permission);
}

long long ReadFile(int fd, void* buffer, std::size_t size) {
  // _read takes an unsigned count and returns an int, so a count is capped at INT_MAX. A 3 GiB
  // request is a short read of at most INT_MAX bytes, with -1 on error and 0 at the end.
  return ::_read(fd, buffer, static_cast<unsigned>(std::min<std::size_t>(size, INT_MAX)));
}

bool WriteWhole(int fd, std::string_view bytes) {
  // _write may put fewer bytes than asked and each call is capped at INT_MAX, so a 5 GiB view
  // takes at least three calls.
  while (!bytes.empty()) {
    const int put = ::_write(fd, bytes.data(), static_cast<unsigned>(std::min<std::size_t>(bytes.size(), INT_MAX)));
    // A zero count is a failure too, or the loop would never end.
    if (put <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(put));
  }
  return true;
}

bool CloseFile(int fd) { return ::_close(fd) == 0; }

bool TruncateFile(int fd, std::uint64_t size) {
  // _chsize_s shortens the file, or lengthens it with zero bytes.
  return ::_chsize_s(fd, static_cast<long long>(size)) == 0;
}

bool SyncFile(int fd) { return ::_commit(fd) == 0; }

std::optional<FileFacts> FactsOf(int fd) {
  struct _stat64 info {};
  if (::_fstat64(fd, &info) != 0) return std::nullopt;
  return FactsFrom(info);
}

namespace {

std::optional<FileIdentity> IdentityOfHandle(HANDLE file) {
  BY_HANDLE_FILE_INFORMATION info{};
  if (!GetFileInformationByHandle(file, &info)) return std::nullopt;
  // The two 32-bit halves of the file index join into one 64-bit value, which together with the
  // volume serial names the file.
  return FileIdentity{info.dwVolumeSerialNumber,
                      (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow};
}

}  // namespace

std::optional<FileIdentity> IdentityOf(int fd) {
  // The handle still belongs to the descriptor and is not closed here.
  return IdentityOfHandle(reinterpret_cast<HANDLE>(::_get_osfhandle(fd)));
}

std::optional<FileIdentity> IdentityOfPath(const std::filesystem::path& path) {
  // Opened only to be asked, sharing everything, as a folder could be too.
  HANDLE file = CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                            nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  // A missing path, or one this user may not open, gives no identity.
  if (file == INVALID_HANDLE_VALUE) return std::nullopt;
  const std::optional<FileIdentity> identity = IdentityOfHandle(file);
  // The handle is closed whether or not its information could be read.
  CloseHandle(file);
  return identity;
}

std::optional<FileFacts> FactsOfPath(const std::filesystem::path& path) {
  struct _stat64 info {};
  if (::_wstat64(path.c_str(), &info) != 0) return std::nullopt;
  return FactsFrom(info);
}

bool SetFileMode(int, unsigned) { return true; }

bool SetPathMode(const std::filesystem::path&, unsigned) { return true; }

bool SetFileOwner(int, const FileFacts&) { return true; }

// Access mode 2 asks only whether the file may be written.
bool MayWrite(const std::filesystem::path& path) { return ::_waccess(path.c_str(), 2) == 0; }

bool MayRun(const std::filesystem::path& path) {
  const std::optional<FileFacts> facts = FactsOfPath(path);
  // No execute bit is consulted, so any regular file counts as runnable.
  return facts && facts->regular;
}

// 0666 is also the mode FactsFrom reports for a file that is not read-only.
unsigned CreationMode() { return 0666; }

bool RenameOver(const std::filesystem::path& from, const std::filesystem::path& to) {
  // An existing target is replaced, and the call returns only once the move has reached the disk.
  if (MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) return true;
  SetErrnoFromSystem();
  return false;
}

// MOVEFILE_WRITE_THROUGH has made the rename itself last.
void SyncFolder(const std::filesystem::path&) {}

bool RemoveFile(const std::filesystem::path& path) { return ::_wunlink(path.c_str()) == 0; }

std::filesystem::path ProgramFile() {
  std::vector<wchar_t> name(MAX_PATH);
  while (true) {
    // A null module asks for the program's own file. When the name is cut off, the length equals
    // the buffer size.
    const DWORD length = GetModuleFileNameW(nullptr, name.data(), static_cast<DWORD>(name.size()));
    if (length == 0) return {};
    if (length < name.size()) return std::filesystem::path(std::wstring(name.data(), length));
    // The buffer grows from 260 to 520 to 1040 characters and so on, until the name fits with room
    // to spare.
    name.resize(name.size() * 2);
  }
}

}  // namespace qw
