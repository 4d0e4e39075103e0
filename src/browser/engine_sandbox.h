#pragma once
// Whether the web engine's sandbox can run here. The engine keeps its renderers in namespaces of their own
// (user, process ids, network) under a seccomp filter; where the system refuses either, the engine would end
// the helper at its first page, so the helper asks first and renders nothing instead.

#include <string>

namespace qw::browser {

class EngineUser;

// Empty when the sandbox can run; otherwise why not, in the user's words (UTF-8). Asks in a child process,
// so the helper itself stays as it was.
std::string SandboxUnavailable();

// Gets the process ready to start the engine: root given up (EngineUser::LeaveRoot) and the sandbox able to
// run. Empty when ready; otherwise why the engine must not start.
std::string ReadyForSandboxedEngine(EngineUser& user);

}  // namespace qw::browser
