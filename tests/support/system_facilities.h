#pragma once
// What some tests need of the system that not every system has. Where the system lacks it, the call says so
// and the test skips with the reason; nothing here is weaker on Linux.

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace qw::test {

// Bytes placed so that the last one is followed by an inaccessible page: any read past them faults.
class BytesBeforeGuardPage {
 public:
  explicit BytesBeforeGuardPage(std::string_view bytes);
  ~BytesBeforeGuardPage();
  BytesBeforeGuardPage(const BytesBeforeGuardPage&) = delete;
  BytesBeforeGuardPage& operator=(const BytesBeforeGuardPage&) = delete;

  std::string_view view() const { return view_; }

 private:
  std::size_t page_;
  char* base_ = nullptr;
  std::string_view view_;
};

// Why a case cannot hold under Wine, for a skip, when the tests run under Wine; nullptr elsewhere.
const char* UnderWineBecause(const char* reason);

// Whether files carry POSIX mode bits for owner, group and others (Windows keeps a read-only flag alone).
bool FileModesKept();
// Whether a file another program has open can be deleted or replaced by name (Windows refuses while the
// program has not shared it for deleting, as SQLite does not).
bool OpenFilesRemovable();
// A named pipe at path, as mkfifo makes it; false where the system has none among its files (Windows).
bool MakeNamedPipe(const std::filesystem::path& path);
// Ends the process at once, as a crash ends it.
void KillProcess(pid_t pid);
// The name this process's user logs on with (UTF-8).
std::string CurrentUserName();

// Writes past bytes fail in this process as on a full disk, for root too, while the object lives. Active()
// is false where the system has no such limit (Windows).
class FileSizeLimit {
 public:
  explicit FileSizeLimit(std::uint64_t bytes);
  ~FileSizeLimit();
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;
  bool Active() const { return active_; }

 private:
  bool active_ = false;
  std::uint64_t previous_ = 0;
  void (*previousHandler_)(int) = nullptr;
};

// Limits this process's address space to bytes for good (a death test's child); false where it cannot, and
// AddressSpaceLimitable says beforehand whether it can.
bool AddressSpaceLimitable();
bool LimitAddressSpace(std::uint64_t bytes);

}  // namespace qw::test
