#include "browser/engine_sandbox.h"

#include <fcntl.h>
#include <linux/seccomp.h>
#include <sched.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "browser/engine_user.h"

namespace qw::browser {
namespace {

// The child's answers, as its exit code.
enum Probe : int { kSandboxes = 0, kNoNamespaces = 10, kNoSeccomp = 11 };

}  // namespace

std::string SandboxUnavailable() {
  int error[2];
  if (::pipe2(error, O_CLOEXEC) != 0) return std::string("无法检查浏览器的沙箱：") + std::strerror(errno);
  const pid_t child = ::fork();
  if (child < 0) {
    ::close(error[0]);
    ::close(error[1]);
    return std::string("无法检查浏览器的沙箱：") + std::strerror(errno);
  }
  if (child == 0) {
    // The namespaces the engine's zygote is started in.
    if (::unshare(CLONE_NEWUSER | CLONE_NEWPID | CLONE_NEWNET) != 0) {
      const int code = errno;
      (void)!::write(error[1], &code, sizeof code);
      ::_exit(kNoNamespaces);
    }
    // A kernel with seccomp filters takes this call as a filter at a bad address.
    if (::prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, nullptr, 0, 0) == 0 || errno != EFAULT) {
      ::_exit(kNoSeccomp);
    }
    ::_exit(kSandboxes);
  }
  ::close(error[1]);
  int code = 0;
  const bool told = ::read(error[0], &code, sizeof code) == static_cast<ssize_t>(sizeof code);
  ::close(error[0]);
  int status = 0;
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  if (!WIFEXITED(status)) return "无法检查浏览器的沙箱";
  switch (WEXITSTATUS(status)) {
    case kSandboxes:
      return {};
    case kNoNamespaces:
      return std::string("系统不允许建立用户命名空间，浏览器无法在沙箱中运行（") +
             (told ? std::strerror(code) : "") + "）";
    case kNoSeccomp:
      return "系统内核不支持 seccomp 过滤，浏览器无法在沙箱中运行";
    default:
      return "无法检查浏览器的沙箱";
  }
}

std::string ReadyForSandboxedEngine(EngineUser& user) {
  std::string refusal = user.LeaveRoot();
  return refusal.empty() ? SandboxUnavailable() : refusal;
}

}  // namespace qw::browser
