// Another program's monitor, for the tests: takes the monitor lock of the database named by its one argument
// through the program's own lock, as qw-watch takes it, says "held" on standard output, and holds it until it
// is killed. A kill ends it as a crash would: the system lets go of the lock, and the lock file stays.

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "system/command_line.h"
#include "system/files.h"
#include "watch/monitor_lock.h"

int main(int argc, char** argv) {
  const std::vector<std::string> arguments = qw::StartCommandLineTool(argc, argv);
  if (arguments.size() != 1) {
    std::fputs("usage: qw-hold-monitor-lock DATABASE\n", stderr);
    return 2;
  }
  const qw::MonitorLockAttempt attempt =
      qw::TryMonitorLock(qw::PathFromUtf8(arguments[0]), qw::kWatchFrontEnd);
  if (!attempt.lock.Held()) {
    std::fprintf(stderr, "qw-hold-monitor-lock: not held: %s\n",
                 attempt.holder ? qw::DescribeHolder(*attempt.holder).c_str() : attempt.error.c_str());
    return 1;
  }
  std::fputs("held\n", stdout);
  std::fflush(stdout);
  for (;;) std::this_thread::sleep_for(std::chrono::hours(1));
}
