// The helpers' checks of the web engine's sandbox: the probe before the engine starts, and the look at a
// page's renderer once it runs.

#include "browser/engine_sandbox.h"

#include <gtest/gtest.h>
#include <sched.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include "support/engine_sandbox_check.h"
#include "support/unprivileged.h"

namespace qw::browser {
namespace {

constexpr char kOutside[] = "页面的渲染进程不在浏览器的沙箱中，已拒绝该页面";

// A process that waits until it is killed; made in namespaces of its own when asked.
class Waiting {
 public:
  explicit Waiting(bool ownNamespaces) {
    int report[2];
    if (::pipe(report) != 0) return;
    middle_ = ::fork();
    if (middle_ == 0) {
      ::close(report[0]);
      if (ownNamespaces && ::unshare(CLONE_NEWUSER | CLONE_NEWPID | CLONE_NEWNET) != 0) ::_exit(1);
      // The first process made after the unshare is the one in the new process id namespace.
      const pid_t waiting = ::fork();
      if (waiting == 0) {
        ::pause();
        ::_exit(0);
      }
      (void)!::write(report[1], &waiting, sizeof waiting);
      ::waitpid(waiting, nullptr, 0);
      ::_exit(0);
    }
    ::close(report[1]);
    if (::read(report[0], &pid_, sizeof pid_) != sizeof pid_) pid_ = 0;
    ::close(report[0]);
  }
  ~Waiting() {
    if (pid_ > 0) ::kill(pid_, SIGKILL);
    if (middle_ > 0) ::waitpid(middle_, nullptr, 0);
  }
  pid_t Pid() const { return pid_; }

 private:
  pid_t middle_ = -1;
  pid_t pid_ = 0;
};

TEST(EngineSandboxTest, ARendererCountsAsSandboxedOnlyInNamespacesOfItsOwn) {
  const Waiting beside(false);
  ASSERT_GT(beside.Pid(), 0);
  EXPECT_EQ(RendererOutsideSandbox(beside.Pid()), kOutside);
  // No renderer known, or one that has gone: nothing shows it sandboxed.
  EXPECT_NE(RendererOutsideSandbox(0), "");
  const pid_t gone = ::fork();
  if (gone == 0) ::_exit(0);
  ::waitpid(gone, nullptr, 0);
  EXPECT_NE(RendererOutsideSandbox(gone), "");

  QW_SKIP_WITHOUT_ENGINE_SANDBOX();
  const Waiting sandboxed(true);
  ASSERT_GT(sandboxed.Pid(), 0);
  EXPECT_EQ(RendererOutsideSandbox(sandboxed.Pid()), "");
}

// The engine writes its id maps into the new user namespace through /proc/self, which is root's while the
// process is not dumpable (as it is right after it gave root up): the probe must fail where the engine would.
TEST(EngineSandboxTest, TheProbeFailsWhereTheEngineCouldNotWriteItsIdMaps) {
  QW_SKIP_WITHOUT_ENGINE_SANDBOX();
  test::RunUnprivileged([](const std::filesystem::path&) {
    ASSERT_EQ(::prctl(PR_SET_DUMPABLE, 1, 0, 0, 0), 0);
    const SandboxState ready = ProbeSandbox();
    EXPECT_EQ(ready.verdict, SandboxState::kReady) << ready.why;
    ASSERT_EQ(::prctl(PR_SET_DUMPABLE, 0, 0, 0, 0), 0);
    const SandboxState undumpable = ProbeSandbox();
    ::prctl(PR_SET_DUMPABLE, 1, 0, 0, 0);
    EXPECT_EQ(undumpable.verdict, SandboxState::kBroken);
    EXPECT_TRUE(undumpable.why.starts_with("无法写入新用户命名空间的用户映射")) << undumpable.why;
  });
}

}  // namespace
}  // namespace qw::browser
