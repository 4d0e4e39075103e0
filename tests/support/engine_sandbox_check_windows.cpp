#include "support/engine_sandbox_check.h"

namespace qw::test {

// The Windows build has no web engine: every test that needs it skips.
const std::string& UserNamespacesRefused() {
  static const std::string reason = "the Windows build has no web engine";
  return reason;
}

std::string WithoutEngineSandbox() { return "needs the web engine, which the Windows build does not have"; }

}  // namespace qw::test
