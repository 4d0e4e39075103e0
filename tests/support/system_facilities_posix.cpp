#include <pwd.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <stdexcept>

#include "support/system_facilities.h"

namespace qw::test {

BytesBeforeGuardPage::BytesBeforeGuardPage(std::string_view bytes)
    : page_(static_cast<std::size_t>(sysconf(_SC_PAGESIZE))) {
  void* mapped = mmap(nullptr, 2 * page_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (mapped == MAP_FAILED) throw std::runtime_error("mmap failed");
  base_ = static_cast<char*>(mapped);
  if (mprotect(base_ + page_, page_, PROT_NONE) != 0) throw std::runtime_error("mprotect failed");
  char* start = base_ + page_ - bytes.size();
  std::copy(bytes.begin(), bytes.end(), start);
  view_ = std::string_view(start, bytes.size());
}

BytesBeforeGuardPage::~BytesBeforeGuardPage() { munmap(base_, 2 * page_); }

const char* UnderWineBecause(const char*) { return nullptr; }

bool FileModesKept() { return true; }

bool OpenFilesRemovable() { return true; }

bool MakeNamedPipe(const std::filesystem::path& path) { return ::mkfifo(path.c_str(), 0600) == 0; }

void KillProcess(pid_t pid) { ::kill(pid, SIGKILL); }

FileSizeLimit::FileSizeLimit(std::uint64_t bytes) {
  rlimit old{};
  if (getrlimit(RLIMIT_FSIZE, &old) != 0) return;
  previous_ = old.rlim_cur;
  previousHandler_ = std::signal(SIGXFSZ, SIG_IGN);
  rlimit small = old;
  small.rlim_cur = bytes;
  active_ = setrlimit(RLIMIT_FSIZE, &small) == 0;
}

FileSizeLimit::~FileSizeLimit() {
  if (!active_) return;
  rlimit old{};
  getrlimit(RLIMIT_FSIZE, &old);
  old.rlim_cur = previous_;
  setrlimit(RLIMIT_FSIZE, &old);
  std::signal(SIGXFSZ, previousHandler_);
}

bool AddressSpaceLimitable() { return true; }

bool LimitAddressSpace(std::uint64_t bytes) {
  rlimit limit{};
  limit.rlim_cur = limit.rlim_max = bytes;
  return setrlimit(RLIMIT_AS, &limit) == 0;
}

std::string CurrentUserName() {
  const passwd* user = ::getpwuid(::geteuid());
  return user != nullptr ? user->pw_name : std::string();
}

}  // namespace qw::test
