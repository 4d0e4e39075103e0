// qw-deny-user-namespaces [PROGRAM ARGUMENT...]: runs PROGRAM (by default the one QW_DENIED_PROGRAM names)
// where no process can make a user namespace, as in a chroot: a seccomp filter answers unshare and clone
// with CLONE_NEWUSER with EPERM, and clone3, whose flags it cannot read, with ENOSYS (callers fall back to
// clone). The filter holds for every process PROGRAM starts. The tests run the helpers under it to see them
// refuse, and `qw-deny-user-namespaces ctest` shows which tests skip on such a system.

#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sched.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstdlib>

#if defined(__x86_64__)
constexpr unsigned kArchitecture = AUDIT_ARCH_X86_64;
#elif defined(__aarch64__)
constexpr unsigned kArchitecture = AUDIT_ARCH_AARCH64;
#else
#error "qw-deny-user-namespaces knows x86-64 and AArch64 only"
#endif

int main(int argc, char** argv) {
  const char* program = argc > 1 ? argv[1] : std::getenv("QW_DENIED_PROGRAM");
  if (program == nullptr) {
    std::fputs("usage: qw-deny-user-namespaces PROGRAM [ARGUMENT...]\n", stderr);
    return 2;
  }
  constexpr unsigned kFlags = offsetof(seccomp_data, args[0]);  // the low half on little-endian machines
  sock_filter filter[] = {
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, kArchitecture, 1, 0),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_KILL_PROCESS),
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_clone3, 0, 1),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | ENOSYS),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_unshare, 1, 0),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_clone, 0, 3),
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, kFlags),
      BPF_JUMP(BPF_JMP | BPF_JSET | BPF_K, CLONE_NEWUSER, 0, 1),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | EPERM),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
  };
  const sock_fprog filters{static_cast<unsigned short>(sizeof filter / sizeof filter[0]), filter};
  if (::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0 ||
      ::prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &filters) != 0) {
    std::perror("qw-deny-user-namespaces");
    return 2;
  }
  char* const* arguments = argc > 1 ? argv + 1 : argv;
  if (argc <= 1) argv[0] = const_cast<char*>(program);
  ::execvp(program, arguments);
  std::perror(program);
  return 127;
}
