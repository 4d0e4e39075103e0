#include "browser/engine_sandbox.h"

#include <fcntl.h>
#include <linux/seccomp.h>
#include <sched.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string_view>

#include "browser/engine_user.h"

namespace qw::browser {
namespace {

// The probe's answers, as the exit code of its child; a failed step also sends its errno.
enum Probe : int {
  kSandboxes = 0,
  kNoNamespaces = 10,
  kNoIdMaps = 11,
  kNoPidNamespace = 12,
  kNoSeccomp = 13,
};

// What the engine writes into a new user namespace: id maps that keep the process's own ids ("1000 1000 1").
// Made before the fork: the child calls nothing that could wait on a lock another thread held.
std::string IdMap(unsigned id) {
  const std::string text = std::to_string(id);
  return text + " " + text + " 1\n";
}

bool WriteFile(const char* path, std::string_view text) {
  const int fd = ::open(path, O_WRONLY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool written = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
  const int code = errno;
  ::close(fd);
  errno = code;
  return written;
}

[[noreturn]] void Fail(int report, Probe step) {
  const int code = errno;
  (void)!::write(report, &code, sizeof code);
  ::_exit(step);
}

// The child: what the engine does to start its sandboxed zygote, then a process in the new namespaces.
[[noreturn]] void Probe(int report, const std::string& uidMap, const std::string& gidMap) {
  if (::unshare(CLONE_NEWUSER | CLONE_NEWPID | CLONE_NEWNET) != 0) Fail(report, kNoNamespaces);
  // A kernel without the setgroups switch needs none.
  if (!WriteFile("/proc/self/setgroups", "deny") && errno != ENOENT) Fail(report, kNoIdMaps);
  if (!WriteFile("/proc/self/uid_map", uidMap) || !WriteFile("/proc/self/gid_map", gidMap)) {
    Fail(report, kNoIdMaps);
  }
  const pid_t first = ::fork();
  if (first < 0) Fail(report, kNoPidNamespace);
  if (first == 0) {
    if (::getpid() != 1) ::_exit(kNoPidNamespace);
    // A kernel with seccomp filters takes this call as a filter at a bad address.
    if (::prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, nullptr, 0, 0) == 0 || errno != EFAULT) {
      ::_exit(kNoSeccomp);
    }
    ::_exit(kSandboxes);
  }
  int status = 0;
  while (::waitpid(first, &status, 0) < 0 && errno == EINTR) {
  }
  ::_exit(WIFEXITED(status) ? WEXITSTATUS(status) : kNoPidNamespace);
}

std::string Because(const char* what, bool told, int code) {
  return std::string(what) + "（" + (told ? std::strerror(code) : "") + "）";
}

// Reads the namespace link name of process pid ("user:[4026531837]"); empty when it cannot.
std::string NamespaceOf(const std::string& pid, const char* kind, int& error) {
  const std::string path = "/proc/" + pid + "/ns/" + kind;
  char target[64];
  const ssize_t n = ::readlink(path.c_str(), target, sizeof target);
  if (n <= 0 || n >= static_cast<ssize_t>(sizeof target)) {
    error = n < 0 ? errno : EINVAL;
    return {};
  }
  return std::string(target, static_cast<std::size_t>(n));
}

}  // namespace

SandboxState ProbeSandbox() {
  constexpr const char* kCannotCheck = "无法检查浏览器的沙箱：";
  int report[2];
  if (::pipe2(report, O_CLOEXEC) != 0)
    return {SandboxState::kBroken, kCannotCheck + std::string(std::strerror(errno))};
  const std::string uidMap = IdMap(::getuid());
  const std::string gidMap = IdMap(::getgid());
  const pid_t child = ::fork();
  if (child < 0) {
    const int code = errno;
    ::close(report[0]);
    ::close(report[1]);
    return {SandboxState::kBroken, kCannotCheck + std::string(std::strerror(code))};
  }
  if (child == 0) {
    ::close(report[0]);
    Probe(report[1], uidMap, gidMap);
  }
  ::close(report[1]);
  int code = 0;
  const bool told = ::read(report[0], &code, sizeof code) == static_cast<ssize_t>(sizeof code);
  ::close(report[0]);
  int status = 0;
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  if (!WIFEXITED(status)) return {SandboxState::kBroken, "无法检查浏览器的沙箱"};
  switch (WEXITSTATUS(status)) {
    case kSandboxes:
      return {};
    case kNoNamespaces:
      return {SandboxState::kNoUserNamespaces,
              Because("系统不允许建立用户命名空间，浏览器无法在沙箱中运行", told, code)};
    case kNoIdMaps:
      return {SandboxState::kBroken,
              Because("无法写入新用户命名空间的用户映射，浏览器无法在沙箱中运行", told, code)};
    case kNoPidNamespace:
      return {SandboxState::kBroken, "系统的进程命名空间不能使用，浏览器无法在沙箱中运行"};
    case kNoSeccomp:
      return {SandboxState::kBroken, "系统内核不支持 seccomp 过滤，浏览器无法在沙箱中运行"};
    default:
      return {SandboxState::kBroken, "无法检查浏览器的沙箱"};
  }
}

SandboxState ReadyForSandboxedEngine(EngineUser& user) {
  std::string refusal = user.LeaveRoot();
  if (!refusal.empty()) return {SandboxState::kBroken, std::move(refusal)};
  return ProbeSandbox();
}

std::string RendererOutsideSandbox(long long pid) {
  if (pid <= 0) return "无法确认页面的渲染进程在浏览器的沙箱中，已拒绝该页面";
  const std::string renderer = std::to_string(pid);
  for (const char* kind : {"user", "pid", "net"}) {
    int error = 0;
    const std::string own = NamespaceOf("self", kind, error);
    const std::string theirs = NamespaceOf(renderer, kind, error);
    if (own.empty() || theirs.empty()) {
      return Because("无法确认页面的渲染进程在浏览器的沙箱中，已拒绝该页面", true, error);
    }
    if (own == theirs) return "页面的渲染进程不在浏览器的沙箱中，已拒绝该页面";
  }
  return {};
}

}  // namespace qw::browser
