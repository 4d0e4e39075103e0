#include <windows.h>

#include <algorithm>
#include <cstring>
#include <stdexcept>

#include "support/system_facilities.h"

namespace qw::test {

BytesBeforeGuardPage::BytesBeforeGuardPage(std::string_view bytes) {
  SYSTEM_INFO system{};
  GetSystemInfo(&system);
  page_ = system.dwPageSize;
  base_ = static_cast<char*>(VirtualAlloc(nullptr, 2 * page_, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE));
  if (base_ == nullptr) throw std::runtime_error("VirtualAlloc failed");
  DWORD old = 0;
  if (!VirtualProtect(base_ + page_, page_, PAGE_NOACCESS, &old)) throw std::runtime_error("VirtualProtect failed");
  char* start = base_ + page_ - bytes.size();
  std::copy(bytes.begin(), bytes.end(), start);
  view_ = std::string_view(start, bytes.size());
}

BytesBeforeGuardPage::~BytesBeforeGuardPage() { VirtualFree(base_, 0, MEM_RELEASE); }

// Wine's ntdll exports its version; Windows' does not.
const char* UnderWineBecause(const char* reason) {
  const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
  const bool wine = ntdll != nullptr && GetProcAddress(ntdll, "wine_get_version") != nullptr;
  return wine ? reason : nullptr;
}

bool FileModesKept() { return false; }

bool OpenFilesRemovable() { return false; }

bool MakeNamedPipe(const std::filesystem::path&) { return false; }

void KillProcess(pid_t pid) {
  HANDLE process = OpenProcess(PROCESS_TERMINATE, FALSE, static_cast<DWORD>(pid));
  if (process == nullptr) return;
  TerminateProcess(process, 1);
  CloseHandle(process);
}

// Windows limits no file's size per process.
FileSizeLimit::FileSizeLimit(std::uint64_t) {}
FileSizeLimit::~FileSizeLimit() = default;

bool AddressSpaceLimitable() { return false; }
bool LimitAddressSpace(std::uint64_t) { return false; }

std::string CurrentUserName() {
  wchar_t name[257];
  DWORD size = 257;
  if (!GetUserNameW(name, &size)) return {};
  const int bytes = WideCharToMultiByte(CP_UTF8, 0, name, -1, nullptr, 0, nullptr, nullptr);
  std::string utf8(static_cast<std::size_t>(std::max(bytes, 1)), '\0');
  WideCharToMultiByte(CP_UTF8, 0, name, -1, utf8.data(), bytes, nullptr, nullptr);
  utf8.resize(std::strlen(utf8.c_str()));
  return utf8;
}

}  // namespace qw::test
