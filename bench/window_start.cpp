// The window's first start with a long watch list: the time from the program's start to its window shown on a
// screen (a virtual X display), and its proportional set size then and two seconds later.
//
//   window_start [SCHEMES [RUNS [PROGRAM...]]]     (2,000 schemes, 5 runs, the program built here)
//
// Each program (an older build beside this one) is copied into a fresh program directory of its own and
// started there alone, the programs in turn, RUNS times each; the medians stand side by side. The goals:
// 0.25 s and 50 MiB at most with 2,000 schemes.

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "process_cpu.h"
#include "program_dir.h"
#include "support/board_server.h"
#include "support/child_program.h"
#include "support/processes.h"
#include "support/temp_dir.h"

namespace {

using Clock = std::chrono::steady_clock;

// Whether a visible window named so exists on the display.
bool WindowShown(const std::string& name) {
  const qw::test::ProgramRun search =
      qw::test::RunProgram("/usr/bin/xdotool", {"search", "--onlyvisible", "--name", name});
  return search.status == 0 && !search.out.empty();
}

// User and system time of a process so far, in seconds: beside the wall-clock time, what a busy machine
// changes less.
double CpuSeconds(pid_t pid) {
  return static_cast<double>(qw::bench::CpuTicks(pid)) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

}  // namespace

int main(int argc, char** argv) {
  const int schemes = argc > 1 ? std::atoi(argv[1]) : 2000;
  const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
  std::vector<std::string> programs(argv + std::min(argc, 3), argv + argc);
  if (programs.empty()) programs.push_back(QW_PROGRAM_BIN);

  // A display of its own, at a number no desktop and no test takes.
  int number = 150;
  while (std::filesystem::exists("/tmp/.X11-unix/X" + std::to_string(number)) ||
         std::filesystem::exists("/tmp/.X" + std::to_string(number) + "-lock"))
    ++number;
  const std::string display = ":" + std::to_string(number);
  qw::test::ChildProgram xvfb("/usr/bin/Xvfb", {display, "-screen", "0", "1280x1024x24", "-nolisten", "tcp"});
  const std::string socket = "/tmp/.X11-unix/X" + display.substr(1);
  for (int i = 0; i < 500 && !std::filesystem::exists(socket); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  ::setenv("DISPLAY", display.c_str(), 1);
  ::unsetenv("QT_QPA_PLATFORM");
  ::unsetenv("WAYLAND_DISPLAY");

  qw::test::BoardServer board;
  struct Figures {
    std::vector<double> shown, cpu, pssShown, pssLater, rss;
  };
  std::vector<Figures> figures(programs.size());
  for (int run = 0; run < runs; ++run) {
    for (std::size_t p = 0; p < programs.size(); ++p) {
      qw::test::TempDir dir;
      qw::bench::LayProgramDirectory(dir.path(), board, schemes);
      std::filesystem::copy_file(programs[p], dir / "quillwatch");
      const auto started = Clock::now();
      qw::test::ChildProgram window((dir / "quillwatch").string(), {});
      while (!WindowShown("^Quillwatch v2") && Clock::now() - started < std::chrono::seconds(60))
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
      figures[p].shown.push_back(std::chrono::duration<double>(Clock::now() - started).count());
      figures[p].cpu.push_back(CpuSeconds(window.Pid()));
      figures[p].pssShown.push_back(qw::test::ProportionalSetSize(window.Pid()) / 1048576.0);
      std::this_thread::sleep_for(std::chrono::seconds(2));
      figures[p].pssLater.push_back(qw::test::ProportionalSetSize(window.Pid()) / 1048576.0);
      figures[p].rss.push_back(qw::test::ResidentSetSize(window.Pid()) / 1048576.0);
      window.Stop();
      window.Wait(std::chrono::seconds(10));
    }
  }
  const auto median = [](std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
  };
  for (std::size_t p = 0; p < programs.size(); ++p) {
    std::printf(
        "%s, %d schemes, median of %d: window shown after %.3f s (fastest %.3f s) and %.2f s of "
        "processor time, PSS %.1f MiB then, %.1f MiB 2 s later (%.1f MiB as the only user of its "
        "libraries)\n",
        programs[p].c_str(), schemes, runs, median(figures[p].shown),
        *std::min_element(figures[p].shown.begin(), figures[p].shown.end()), median(figures[p].cpu),
        median(figures[p].pssShown), median(figures[p].pssLater), median(figures[p].rss));
  }
  // Ended by its signal, the server removes its socket and lock file; killed, it would leave them behind.
  xvfb.Stop();
  xvfb.Wait(std::chrono::seconds(10));
  return 0;
}
