// qw-watch's rounds, in process: the monitoring session wired as qw-watch wires it (its line log, its alert
// without a desktop, its push sender), driven by RunMonitorWorker with no wait between rounds and no pause
// after stored articles.
//
// soak_watch [--rounds N] runs N rounds (default 1,000) over 10 local boards to which a publisher thread adds
// articles every 2 ms, then one pass over every scheme for what the pages still show. It counts the articles
// never stored, stored twice, or stored without having been published, and reads the resident memory every
// 50 rounds: the growth over the last half of the run (the mean of its last three readings less the mean of
// its first three), once SQLite's caches have filled, must stay under 512 KiB.
//
// soak_watch --slow [REPS] times one round over 100 schemes on the 10 hosts 127.0.0.2 to .11, each page
// answered after 200 ms and holding nothing new, through qw-watch's wiring and through the wiring the
// window's monitor controller gives its workers (the same session, a memory log, the window's alert taken
// without its chime, no push sender), alternately in one run; it prints every time, the medians and their
// ratio (goal at most 1.05).

#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <numeric>
#include <random>
#include <set>
#include <stop_token>
#include <string>
#include <thread>
#include <vector>

#include "extract/collect_scheme.h"
#include "health/health_book.h"
#include "log/status_log.h"
#include "monitor/monitor_worker.h"
#include "monitor/stoppable_log.h"
#include "notify/pending_news.h"
#include "push/push_sender.h"
#include "storage/database.h"
#include "storage/scheme_cache.h"
#include "storage/storage.h"
#include "support/board_server.h"
#include "support/starter_schema.h"
#include "support/temp_dir.h"
#include "watch/line_status_log.h"
#include "watch/monitor_session.h"
#include "watch_rounds.h"

namespace qw {
namespace {

using Clock = std::chrono::steady_clock;

long ResidentKiB() {
  std::ifstream statm("/proc/self/statm");
  long size = 0, resident = 0;
  statm >> size >> resident;
  return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

long SqliteKiB() {
  sqlite3_int64 used = 0, highest = 0;
  sqlite3_status64(SQLITE_STATUS_MEMORY_USED, &used, &highest, 0);
  return static_cast<long>(used / 1024);
}

// A program directory with the given schemes, opened as qw-watch opens it.
struct Program {
  explicit Program(const std::string& schemes) {
    Connection setup;
    OpenDatabase(setup, dir / "mavo.sdb", true);
    Execute(setup, test::StarterSchema() + "begin;" + schemes + "commit;");
    setup.Close();
    OpenDatabase(storage.mainConnection, dir / "mavo.sdb");
    RefreshSchemeCache(storage.mainConnection, storage.schemes);
    health.Load(storage.mainConnection);
  }

  test::TempDir dir;
  Storage storage;
  HealthBook health;
};

// One monitoring round as the window's controller wires its worker, without the Qt around it.
double WindowRound(MonitorSession& session, const std::vector<int>& queue) {
  MemoryStatusLog memory;
  std::stop_source stop;
  StoppableLog log(memory, stop);
  std::atomic<bool> newArticles{false};
  PendingNews news{&newArticles};
  const MonitorFrontEnd frontEnd = QuietFrontEnd(news, [&](StatusLog&) { log.Stop(); });
  MonitorSettings settings;
  settings.pauseAfterStore = [] {};
  MonitorContext context = session.Context(log, newArticles, news, settings, frontEnd);
  const auto start = Clock::now();
  RunMonitorWorker(kPassMonitoring, queue, 0, context, stop.get_token());
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// ---- The soak

constexpr int kBoards = 10;
constexpr int kPageArticles = 40;
constexpr int kReadEvery = 50;
constexpr long kGrowthGoalKiB = 512;

std::string Title(int board, int id) {
  std::string title("w");
  title.append(std::to_string(board)).append("-").append(std::to_string(id));
  return title;
}

int RunSoak(int rounds) {
  test::BoardServer boards;
  std::string schemes;
  std::vector<int> queue;
  for (int b = 1; b <= kBoards; ++b) {
    schemes += boards.SchemeInsert(b, 1, std::string("board").append(std::to_string(b)), b, kRisingId, true);
    queue.push_back(b);
  }
  Program program(schemes);
  MonitorSession session(program.storage, program.health);

  // The publisher adds an article to a random board every 2 ms while the rounds run; a page shows its
  // newest 40.
  std::map<int, int> lastId;
  for (int b = 1; b <= kBoards; ++b) lastId[b] = 0;
  std::atomic<bool> publishing{true};
  std::thread publisher([&] {
    std::mt19937 random{20261211};
    while (publishing.load()) {
      const int board = std::uniform_int_distribution<int>(1, kBoards)(random);
      const int id = ++lastId[board];
      std::vector<test::BoardArticle> page;
      for (int i = id; i > 0 && i > id - kPageArticles; --i) page.push_back({i, Title(board, i)});
      boards.SetArticles(board, page);
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  });

  std::vector<std::pair<int, long>> readings;
  int done = 0;
  const auto started = Clock::now();
  const auto deadline = started + std::chrono::minutes(20);
  WatchRounds(program.dir / "mavo.sdb", session, queue, kPassMonitoring, [&] {
    ++done;
    if (done % kReadEvery == 0) {
      readings.emplace_back(done, ResidentKiB());
      std::printf("  round %d: resident %ld KiB, of it SQLite %ld KiB\n", done, readings.back().second,
                  SqliteKiB());
      std::fflush(stdout);
    }
    return done < rounds && Clock::now() < deadline;
  });
  const double seconds = std::chrono::duration<double>(Clock::now() - started).count();
  publishing.store(false);
  publisher.join();
  // What the pages still show: one pass over every scheme.
  WatchRounds(program.dir / "mavo.sdb", session, queue, kPassAll, [] { return false; });

  int published = 0, missing = 0, twice = 0, unknown = 0;
  Connection check;
  OpenDatabase(check, program.dir / "mavo.sdb");
  for (const auto& [board, last] : lastId) {
    published += last;
    std::map<std::string, int> stored;
    for (const auto& row : Query(check, "select title from info where planid=" + std::to_string(board)).rows)
      ++stored[row[0]];
    for (int id = 1; id <= last; ++id) {
      if (!stored.contains(Title(board, id))) ++missing;
    }
    for (const auto& [title, count] : stored) {
      if (count > 1) twice += count - 1;
      std::string prefix("w");
      prefix.append(std::to_string(board)).append("-");
      const int id = title.starts_with(prefix) ? std::atoi(title.c_str() + prefix.size()) : 0;
      if (id < 1 || id > last) ++unknown;
    }
  }
  std::printf("rounds %d in %.1f s, articles published %d, missing %d, stored twice %d, unknown %d\n", done,
              seconds, published, missing, twice, unknown);

  // The last half of the run, means of three readings at either end.
  const auto half =
      std::find_if(readings.begin(), readings.end(), [&](const auto& r) { return r.first >= done / 2; });
  long growth = 0;
  if (readings.end() - half >= 6) {
    const auto mean = [](auto first, auto last) {
      long sum = 0;
      for (auto it = first; it != last; ++it) sum += it->second;
      return sum / static_cast<long>(last - first);
    };
    const long start = mean(half, half + 3);
    const long end = mean(readings.end() - 3, readings.end());
    growth = end - start;
    std::printf(
        "resident memory, rounds %d to %d: %+ld KiB (%ld to %ld KiB, means of three readings; goal at most "
        "%+ld); from round %d: %ld KiB\n",
        half->first, done, growth, start, end, kGrowthGoalKiB, readings.front().first,
        readings.front().second);
  }
  const bool ok = done >= rounds && missing == 0 && twice == 0 && unknown == 0 && growth <= kGrowthGoalKiB;
  std::printf("%s\n", ok ? "soak passed" : "soak FAILED");
  return ok ? 0 : 1;
}

// ---- A round over slow sites

constexpr int kHosts = 10;
constexpr int kSlowSchemes = 100;

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

int RunSlow(int repetitions) {
  std::vector<std::unique_ptr<test::BoardServer>> hosts;
  for (int h = 0; h < kHosts; ++h) {
    hosts.push_back(
        std::make_unique<test::BoardServer>(test::ServerOptions{"127.0.0." + std::to_string(h + 2)}));
  }
  std::string schemes;
  std::vector<int> queue;
  for (int id = 1; id <= kSlowSchemes; ++id) {
    auto& host = *hosts[static_cast<std::size_t>((id - 1) % kHosts)];
    host.SetArticles(id, {{1, "seen"}});
    host.SetDelay(id, std::chrono::milliseconds(200));
    schemes += host.SchemeInsert(id, 1, "board", id, kNewestOnTop, true);
    queue.push_back(id);
  }
  schemes += "update rule set arttile='seen';";
  Program program(schemes);
  MonitorSession watchSession(program.storage, program.health);
  MonitorSession windowSession(program.storage, program.health);

  std::vector<double> watch, window;
  for (int r = 0; r < repetitions; ++r) {
    // Alternately first, so that neither always meets the warmer caches.
    for (int k = 0; k < 2; ++k) {
      if ((r + k) % 2 == 0) {
        const auto start = Clock::now();
        WatchRounds(program.dir / "mavo.sdb", watchSession, queue, kPassMonitoring, [] { return false; });
        watch.push_back(std::chrono::duration<double>(Clock::now() - start).count());
      } else {
        window.push_back(WindowRound(windowSession, queue));
      }
    }
    std::printf("  repetition %d: qw-watch %.3f s, window's wiring %.3f s\n", r + 1, watch.back(),
                window.back());
    std::fflush(stdout);
  }
  const double ratio = Median(watch) / Median(window);
  std::printf(
      "round over %d slow sites, medians of %d: qw-watch %.3f s, window's wiring %.3f s, ratio %.3f "
      "(goal at most 1.05)\n",
      kSlowSchemes, repetitions, Median(watch), Median(window), ratio);
  return ratio <= 1.05 ? 0 : 1;
}

}  // namespace
}  // namespace qw

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  if (!args.empty() && args[0] == "--slow")
    return qw::RunSlow(args.size() >= 2 ? std::atoi(args[1].c_str()) : 7);
  const int rounds = args.size() >= 2 && args[0] == "--rounds" ? std::atoi(args[1].c_str()) : 1000;
  return qw::RunSoak(rounds);
}
