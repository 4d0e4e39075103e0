#pragma once
// Whether the web engine's sandbox can run here. The engine keeps its renderers in namespaces of their own
// (user, process ids, network) under a seccomp filter; where the system refuses either, the engine would run
// pages without them, so the helper asks first, the way the engine asks, and renders nothing instead.

#include <string>

namespace qw::browser {

class EngineUser;

struct SandboxState {
  enum Verdict {
    kReady,
    // The system lets no process make a user namespace (a chroot, a container, a switch of the kernel's).
    kNoUserNamespaces,
    // Anything else that keeps the sandbox from running.
    kBroken,
  };
  Verdict verdict = kReady;
  // Why not, in the user's words (UTF-8); empty when ready.
  std::string why;
};

// Asks in a child process, so the helper itself stays as it was: the child makes user, process id and
// network namespaces as the engine makes its zygote's, writes its id maps into the new user namespace as the
// engine does, and has a child of its own there take a seccomp filter.
SandboxState ProbeSandbox();

// Gets the process ready to start the engine: root given up (EngineUser::LeaveRoot) and the sandbox able to
// run. Ready, or why the engine must not start.
SandboxState ReadyForSandboxedEngine(EngineUser& user);

// Whether the engine's renderer pid runs in the sandbox: in user, process id and network namespaces other
// than this process's. Empty when it does; otherwise why the page it shows is refused (UTF-8).
std::string RendererOutsideSandbox(long long pid);

}  // namespace qw::browser
