// qw-engine-sandbox-probe: the helpers' own check of the web engine's sandbox, run by itself for the tests.
// As root it gives root up first, as the helpers do. Prints why the sandbox cannot run (nothing when it can)
// and ends with 0 when it can, 2 when the system refuses user namespaces, 3 for any other reason.

#include <cstdio>

#include "browser/engine_sandbox.h"
#include "browser/engine_user.h"

int main() {
  qw::browser::SandboxState state;
  {
    qw::browser::EngineUser user;
    state = qw::browser::ReadyForSandboxedEngine(user);
  }
  std::fputs(state.why.c_str(), stdout);
  switch (state.verdict) {
    case qw::browser::SandboxState::kReady:
      return 0;
    case qw::browser::SandboxState::kNoUserNamespaces:
      return 2;
    default:
      return 3;
  }
}
