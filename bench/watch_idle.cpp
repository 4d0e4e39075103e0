// qw-watch between rounds: its proportional set size and the processor time it takes while it waits, after a
// first round over local boards in which nothing is new (each scheme's marker stands at its newest article).
//
//   watch_idle [SECONDS [SCHEMES [QW_WATCH...]]]     (60 seconds, 1 scheme, the qw-watch built here)
//
// With several programs (an older build beside this one), each runs in turn on a fresh copy of the same
// program directory, alone, so that it is the only process using its libraries, and the figures stand side
// by side. The goal: 8 MiB at most with 2,000 schemes.

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "process_cpu.h"
#include "program_dir.h"
#include "support/board_server.h"
#include "support/child_program.h"
#include "support/processes.h"
#include "support/temp_dir.h"

int main(int argc, char** argv) {
  const int seconds = argc > 1 ? std::atoi(argv[1]) : 60;
  const int schemes = argc > 2 ? std::atoi(argv[2]) : 1;
  std::vector<std::string> programs(argv + std::min(argc, 3), argv + argc);
  if (programs.empty()) programs.push_back(QW_WATCH_BIN);

  qw::test::BoardServer board;
  std::vector<qw::test::BoardArticle> articles;
  for (int id = 20; id >= 1; --id) articles.push_back({id, "Topic " + std::to_string(id)});
  for (int id = 1; id <= schemes; ++id) board.SetArticles(id, articles);

  for (const std::string& program : programs) {
    qw::test::TempDir dir;
    qw::bench::LayProgramDirectory(dir.path(), board, schemes);
    qw::test::ChildProgram watch(program, {"--dir", dir.path().string(), "--interval", "3600"});
    if (!watch.WaitForOutput(
            [](const std::string& out) { return out.find("本轮执行完毕") != std::string::npos; },
            std::chrono::seconds(600))) {
      std::fprintf(stderr, "watch_idle: no round ended\n%s", watch.Err().c_str());
      return 1;
    }
    std::this_thread::sleep_for(std::chrono::seconds(1));
    const long before = qw::bench::CpuTicks(watch.Pid());
    const std::size_t pssBefore = qw::test::ProportionalSetSize(watch.Pid());
    std::this_thread::sleep_for(std::chrono::seconds(seconds));
    const long after = qw::bench::CpuTicks(watch.Pid());
    const std::size_t pssAfter = qw::test::ProportionalSetSize(watch.Pid());
    const std::size_t alone = qw::test::ResidentSetSize(watch.Pid());
    std::printf(
        "%s, %d schemes, idle over %d s: PSS %.2f MiB -> %.2f MiB (%.2f MiB as the only user of its "
        "libraries), CPU %ld ticks (%ld a second)\n",
        program.c_str(), schemes, seconds, pssBefore / 1048576.0, pssAfter / 1048576.0, alone / 1048576.0,
        after - before, sysconf(_SC_CLK_TCK));
    const auto stopped = std::chrono::steady_clock::now();
    watch.Stop();
    const std::optional<int> status = watch.Wait(std::chrono::seconds(10));
    std::printf(
        "  SIGTERM between rounds: exit %d after %.1f ms\n", status.value_or(-1),
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - stopped).count());
  }
  return 0;
}
