/*
 * Implements the lock-file calls of lock_file.h on Windows. It opens Win32 handles and wraps them
 * in C runtime descriptors, so callers hold the same kind of descriptor as on POSIX. The lock is
 * one exclusive byte far out in the file, taken with LockFileEx and released by the system when
 * the handle closes. The holder's line is read and written at offset 0 through OVERLAPPED offsets,
 * outside that byte, so a process refused the lock can still read who holds it. Error texts are
 * system messages in UTF-8.
 */
#include <fcntl.h>
#include <io.h>
#include <windows.h>

// After windows.h, which they need.
#include <aclapi.h>
#include <sddl.h>

#include <string>

#include "system/lock_file.h"

namespace qw {
namespace {

HANDLE HandleOf(int fd) { return reinterpret_cast<HANDLE>(::_get_osfhandle(fd)); }

std::string SystemMessage(DWORD code) {
  wchar_t* text = nullptr;
  // ALLOCATE_BUFFER has the system allocate the text and store its address through the cast
  // pointer. LocalFree releases it below.
  const DWORD length = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code,
      0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  std::string message;
  if (length > 0) {
    const int size = WideCharToMultiByte(CP_UTF8, 0, text, static_cast<int>(length), nullptr, 0, nullptr, nullptr);
    message.resize(static_cast<std::size_t>(size));
    WideCharToMultiByte(CP_UTF8, 0, text, static_cast<int>(length), message.data(), size, nullptr, nullptr);
    // Trailing line breaks and the final period are dropped so the message can sit inside a
    // sentence.
    while (!message.empty() && (message.back() == '\n' || message.back() == '\r' || message.back() == '.'))
      message.pop_back();
  }
  LocalFree(text);
  // A code with no system message still gives "system error " followed by its number.
  return message.empty() ? "system error " + std::to_string(code) : message;
}

// The lock covers one byte far past any line the file holds, so that the one refused can still read who holds
// it: Windows' locks are mandatory for the bytes they cover.
constexpr DWORD kLockOffsetHigh = 0x7FFFFFFF;

}  // namespace

namespace {

int DescriptorOf(HANDLE file, int flags) {
  // On success the descriptor owns the handle, and closing the descriptor closes it.
  const int fd = ::_open_osfhandle(reinterpret_cast<intptr_t>(file), flags | _O_BINARY);
  // On failure the handle is closed here so it does not leak.
  if (fd < 0) CloseHandle(file);
  return fd;
}

std::string Utf8(const wchar_t* text) {
  const int size = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
  // The size counts the terminating null, so 1 or less means an empty or unconvertible string.
  if (size <= 1) return {};
  std::string utf8(static_cast<std::size_t>(size - 1), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text, -1, utf8.data(), size, nullptr, nullptr);
  return utf8;
}

}  // namespace

LockFileOpening OpenLockFile(const std::filesystem::path& path) {
  LockFileOpening opening;
  constexpr DWORD kShared = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
  // Shared for deleting: a holder that lets go removes the file while it still holds it open. Until that
  // holder has closed it too, the name refuses to be opened: a moment's wait, then it is gone or new.
  HANDLE file = INVALID_HANDLE_VALUE;
  DWORD code = ERROR_SUCCESS;
  // Up to 40 tries, 5 ms apart (about 200 ms), and only while the open is refused with access
  // denied.
  for (int turn = 0; turn < 40 && file == INVALID_HANDLE_VALUE; ++turn) {
    if (turn > 0) Sleep(5);
    // OPEN_ALWAYS creates a missing file. FILE_FLAG_OPEN_REPARSE_POINT opens a link itself rather
    // than its target.
    file = CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, kShared, nullptr, OPEN_ALWAYS,
                       FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    code = file == INVALID_HANDLE_VALUE ? GetLastError() : ERROR_SUCCESS;
    // Any error other than access denied ends the retries at once.
    if (code != ERROR_SUCCESS && code != ERROR_ACCESS_DENIED) break;
  }
  if (file != INVALID_HANDLE_VALUE) {
    opening.fd = DescriptorOf(file, _O_RDWR);
    if (opening.fd < 0) opening.error = "no descriptor for the lock file";
    return opening;
  }
  // Access still denied after every try leads to the read-only open.
  opening.denied = code == ERROR_ACCESS_DENIED;
  if (opening.denied || code == ERROR_WRITE_PROTECT) {
    // A lock needs no write access: a file another user made is locked all the same.
    opening.writable = false;
    // OPEN_EXISTING means the read-only fallback never creates the file.
    file = CreateFileW(path.c_str(), GENERIC_READ, kShared, nullptr, OPEN_EXISTING,
                       FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (file != INVALID_HANDLE_VALUE) {
      opening.fd = DescriptorOf(file, _O_RDONLY);
      if (opening.fd >= 0) return opening;
    }
  }
  // The error reported is the one from the read-write open, not from the fallback.
  opening.error = SystemMessage(code);
  return opening;
}

std::string FileOwner(const std::filesystem::path& path) {
  PSID owner = nullptr;
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  // owner points into descriptor's memory, so descriptor is freed only after the lookup.
  if (GetNamedSecurityInfoW(path.c_str(), SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION, &owner, nullptr, nullptr,
                            nullptr, &descriptor) != ERROR_SUCCESS)
    return {};
  std::string name;
  wchar_t account[256];
  wchar_t domain[256];
  DWORD accountSize = 256;
  DWORD domainSize = 256;
  SID_NAME_USE use{};
  wchar_t* sid = nullptr;
  // The account name is taken without its domain.
  if (LookupAccountSidW(nullptr, owner, account, &accountSize, domain, &domainSize, &use)) {
    name = Utf8(account);
  } else if (ConvertSidToStringSidW(owner, &sid)) {
    name = Utf8(sid);
    LocalFree(sid);
  }
  LocalFree(descriptor);
  return name;
}

LockTaken LockWhole(int fd, std::string& error) {
  OVERLAPPED at{};
  // The offset's low half stays zero, so the locked byte lies at the high half shifted 32 bits up.
  at.OffsetHigh = kLockOffsetHigh;
  if (LockFileEx(HandleOf(fd), LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &at))
    return LockTaken::kTaken;
  const DWORD code = GetLastError();
  // Both codes count as another holder. Any other failure carries the system message.
  if (code == ERROR_LOCK_VIOLATION || code == ERROR_IO_PENDING) return LockTaken::kHeldByAnother;
  error = SystemMessage(code);
  return LockTaken::kFailed;
}

bool StillNamedBy(int fd, const std::filesystem::path& path) {
  BY_HANDLE_FILE_INFORMATION opened{};
  if (!GetFileInformationByHandle(HandleOf(fd), &opened)) return false;
  HANDLE named = CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES,
                             FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                             FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (named == INVALID_HANDLE_VALUE) return false;
  BY_HANDLE_FILE_INFORMATION other{};
  const bool read = GetFileInformationByHandle(named, &other);
  CloseHandle(named);
  // The files are the same only when the volume serial and both halves of the file index all
  // match.
  return read && opened.dwVolumeSerialNumber == other.dwVolumeSerialNumber &&
         opened.nFileIndexHigh == other.nFileIndexHigh && opened.nFileIndexLow == other.nFileIndexLow;
}

std::string ReadLockLine(int fd, std::size_t size) {
  std::string buffer(size, '\0');
  OVERLAPPED at{};
  DWORD got = 0;
  // A zeroed OVERLAPPED reads from offset 0 whatever the file pointer is. A failed read gives an
  // empty string.
  if (!ReadFile(HandleOf(fd), buffer.data(), static_cast<DWORD>(size), &got, &at)) got = 0;
  buffer.resize(got);
  return buffer;
}

bool WriteLockLine(int fd, const std::string& line) {
  HANDLE file = HandleOf(fd);
  LARGE_INTEGER start{};
  // Moving the pointer to 0 and setting the end there empties the file before the write.
  if (!SetFilePointerEx(file, start, nullptr, FILE_BEGIN) || !SetEndOfFile(file)) return false;
  OVERLAPPED at{};
  DWORD put = 0;
  // The write also goes to offset 0, and it succeeds only when every byte of the line was put.
  return WriteFile(file, line.data(), static_cast<DWORD>(line.size()), &put, &at) && put == line.size();
}

}  // namespace qw
