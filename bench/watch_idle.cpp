// qw-watch between rounds: its proportional set size and the processor time it takes while it waits, after a
// first round over a local board.
//
//   watch_idle [SECONDS]     (60 by default)

#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "storage/database.h"
#include "storage/settings_file.h"
#include "support/board_server.h"
#include "support/child_program.h"
#include "support/processes.h"
#include "support/starter_schema.h"
#include "support/temp_dir.h"
#include "text/encoding.h"

namespace {

// User and system time of a process, in clock ticks.
long CpuTicks(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
  std::istringstream fields(text.substr(text.rfind(')') + 2));
  std::string field;
  long ticks = 0;
  // utime and stime are fields 14 and 15; after the command, field 3 comes first.
  for (int number = 3; number <= 15 && fields >> field; ++number) {
    if (number >= 14) ticks += std::stol(field);
  }
  return ticks;
}

}  // namespace

int main(int argc, char** argv) {
  const int seconds = argc > 1 ? std::atoi(argv[1]) : 60;
  qw::test::BoardServer board;
  std::vector<qw::test::BoardArticle> articles;
  for (int id = 20; id >= 1; --id) articles.push_back({id, "Topic " + std::to_string(id)});
  board.SetArticles(1, articles);
  qw::test::TempDir dir;
  {
    qw::Connection connection;
    qw::OpenDatabase(connection, dir / "mavo.sdb", true);
    qw::Execute(connection, qw::test::StarterSchema());
    qw::Execute(connection, board.SchemeInsert(1, 1, "A", 1, 0, true));
  }
  qw::SettingsFile(dir / "mavonet.ini").WriteSetting(qw::CategoriesKey(), qw::Utf8ToGbk("<论坛>"));

  qw::test::ChildProgram watch(QW_WATCH_BIN, {"--dir", dir.path().string(), "--interval", "3600"});
  if (!watch.WaitForOutput(
          [](const std::string& out) { return out.find("本轮执行完毕") != std::string::npos; },
          std::chrono::seconds(60))) {
    std::fprintf(stderr, "watch_idle: no round ended\n%s", watch.Err().c_str());
    return 1;
  }
  std::this_thread::sleep_for(std::chrono::seconds(1));
  const long before = CpuTicks(watch.Pid());
  const std::size_t pssBefore = qw::test::ProportionalSetSize(watch.Pid());
  std::this_thread::sleep_for(std::chrono::seconds(seconds));
  const long after = CpuTicks(watch.Pid());
  const std::size_t pssAfter = qw::test::ProportionalSetSize(watch.Pid());
  std::printf("qw-watch idle over %d s: PSS %.2f MiB -> %.2f MiB, CPU %ld ticks (%ld a second)\n", seconds,
              pssBefore / 1048576.0, pssAfter / 1048576.0, after - before, sysconf(_SC_CLK_TCK));
  const auto stopped = std::chrono::steady_clock::now();
  watch.Signal(SIGTERM);
  const std::optional<int> status = watch.Wait(std::chrono::seconds(10));
  std::printf("SIGTERM between rounds: exit %d after %.1f ms\n", status.value_or(-1),
              std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - stopped).count());
  return 0;
}
