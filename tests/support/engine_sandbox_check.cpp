/*
 * Runs the sandbox probe once per process, with a 30-second limit, and caches its verdict in a
 * static string. Exit status 2 makes the probe's output the refusal reason; any other outcome
 * gives an empty one.
 */
#include "support/engine_sandbox_check.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "support/child_program.h"

namespace qw::test {

const std::string& UserNamespacesRefused() {
  static const std::string refused = [] {
    const ProgramRun probe = RunProgram(QW_ENGINE_SANDBOX_PROBE, {}, std::chrono::seconds(30));
    // Only status 2 means a refusal; any other failure is printed to stderr and skips nothing.
    if (probe.status == 2) return probe.out;
    if (probe.status != 0) {
      std::fprintf(stderr, "the web engine's sandbox cannot run here (status %d): %s\n", probe.status,
                   probe.out.c_str());
    }
    return std::string();
  }();
  return refused;
}

std::string WithoutEngineSandbox() {
  return "needs the web engine's sandbox, which this system refuses: " + UserNamespacesRefused() +
         " (see README, Installing)";
}

}  // namespace qw::test
