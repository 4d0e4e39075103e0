// Pushing through crashes: rounds as qw-watch runs them, with one webhook channel, in a child process that
// is killed (SIGKILL) at random moments and started again, against a loopback receiver that refuses half of
// the requests at random.
//
// soak_push [--rounds N] [--kills K] runs N rounds in all (default 1,000) over 10 local boards to which a
// publisher thread adds up to 6 articles after each round, killing the child K times (default 20) at random
// rounds and at a random moment within them. Rounds follow each other without a wait and the sender tries a
// refused message again after 10 ms. The last child runs its rounds to the end, then waits for the outbox to
// empty. Every stored article must have reached the receiver in an accepted request; one that arrived twice
// is counted as in the crash window when its whole message was accepted again right after, with a kill in
// between (the one way the README allows), as a fault otherwise. The exit status is 0 when nothing was lost
// and there was no fault.
//
// soak_push --child DIR N is that child: it monitors the program directory DIR until DIR/rounds holds N
// rounds, one byte each.

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "health/health_book.h"
#include "monitor/monitor_worker.h"
#include "push/push_channel.h"
#include "push/push_sender.h"
#include "storage/database.h"
#include "storage/scheme_cache.h"
#include "storage/storage.h"
#include "support/board_server.h"
#include "support/child_program.h"
#include "support/http_test_server.h"
#include "support/starter_schema.h"
#include "support/temp_dir.h"
#include "watch/monitor_lock.h"
#include "watch/monitor_session.h"
#include "watch_rounds.h"

namespace qw {
namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

constexpr int kBoards = 10;
constexpr int kPageArticles = 40;
// New articles published after a round, at most.
constexpr int kPerRound = 6;

long RoundsDone(const std::filesystem::path& dir) {
  std::error_code error;
  const auto size = std::filesystem::file_size(dir / "rounds", error);
  return error ? 0 : static_cast<long>(size);
}

// ---- The child: qw-watch's wiring, its rounds counted in DIR/rounds

// Waits until every round's articles are delivered: no round row and no message left.
bool Drained(const std::filesystem::path& database, PushSender& sender) {
  Connection check;
  if (OpenDatabase(check, database) != OpenResult::Opened) return false;
  const auto deadline = Clock::now() + 5min;
  while (Clock::now() < deadline) {
    const ResultTable left =
        Query(check, "select (select count(*) from push_rounds)+(select count(*) from push_outbox)");
    if (left.RowCount() > 0 && left.Cell(0, 0) == "0") return true;
    sender.Wake();
    std::this_thread::sleep_for(20ms);
  }
  return false;
}

int RunChild(const std::filesystem::path& dir, long target) {
  const std::filesystem::path database = dir / "mavo.sdb";
  // A killed child's lock went with it.
  const MonitorLockAttempt attempt = TryMonitorLock(database, kWatchFrontEnd);
  if (!attempt.lock.Held()) return 3;
  Storage storage;
  if (OpenDatabase(storage.mainConnection, database) != OpenResult::Opened) return 3;
  RefreshSchemeCache(storage.mainConnection, storage.schemes);
  HealthBook health;
  health.Load(storage.mainConnection);
  MonitorSession session(storage, health);
  std::vector<int> queue;
  for (int b = 1; b <= kBoards; ++b) queue.push_back(b);
  const int rounds = ::open((dir / "rounds").c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
  WatchPush push;
  push.delay = [](int) { return 10ms; };
  push.afterRounds = [&](PushSender& sender) { return Drained(database, sender); };
  const bool drained = WatchRounds(
      database, session, queue, kPassMonitoring,
      [&] {
        (void)!::write(rounds, ".", 1);
        return RoundsDone(dir) < target;
      },
      std::move(push));
  ::close(rounds);
  return drained ? 0 : 4;
}

// ---- The driver

std::string Title(int board, int id) { return "p" + std::to_string(board) + "-" + std::to_string(id); }

// What the receiver accepted: each request's titles, its count beyond them, and when.
struct Accepted {
  std::vector<std::string> titles;
  int more = 0;
  Clock::time_point at;
};

int RunSoak(const std::string& self, long rounds, int kills) {
  std::mutex mutex;
  std::vector<Accepted> accepted;
  int refused = 0;
  std::mt19937 coin{20261213};
  test::HttpTestServer receiver([&](const test::ReceivedRequest& request) {
    std::lock_guard lock(mutex);
    if (std::bernoulli_distribution(0.5)(coin)) {
      ++refused;
      return test::MakeResponse(503, "busy");
    }
    const std::string& raw = request.raw;
    const auto body = nlohmann::json::parse(raw.substr(raw.find("\r\n\r\n") + 4), nullptr, false);
    Accepted one{{}, 0, Clock::now()};
    if (body.is_object()) {
      for (const auto& article : body.value("articles", nlohmann::json::array()))
        one.titles.push_back(article.value("title", ""));
      one.more = body.value("more", 0);
    }
    accepted.push_back(std::move(one));
    return test::MakeResponse(200, "{}");
  });

  test::BoardServer boards;
  test::TempDir dir;
  {
    std::string schemes;
    for (int b = 1; b <= kBoards; ++b)
      schemes += boards.SchemeInsert(b, 1, "board" + std::to_string(b), b, kRisingId, true);
    Connection setup;
    OpenDatabase(setup, dir / "mavo.sdb", true);
    Execute(setup, test::StarterSchema() + "begin;" + schemes + "commit;");
    PushChannel channel{0, "webhook", "soak", MakeConfig({{"url", receiver.Url("/hook")}}), true, false};
    std::string error;
    if (!SavePushChannel(setup, channel, error)) {
      std::printf("cannot add the channel: %s\n", error.c_str());
      return 2;
    }
  }

  // After each round, a few articles on random boards: a message lists every article of its round, and of
  // the rounds a kill leaves to be read back together.
  std::map<int, int> lastId;
  for (int b = 1; b <= kBoards; ++b) lastId[b] = 0;
  std::atomic<bool> publishing{true};
  std::thread publisher([&] {
    std::mt19937 random{20261214};
    long seen = -1;
    while (publishing.load()) {
      const long done = RoundsDone(dir.path());
      if (done == seen) {
        std::this_thread::sleep_for(1ms);
        continue;
      }
      seen = done;
      for (int n = std::uniform_int_distribution<int>(0, kPerRound)(random); n > 0; --n) {
        const int board = std::uniform_int_distribution<int>(1, kBoards)(random);
        const int id = ++lastId[board];
        std::vector<test::BoardArticle> page;
        for (int i = id; i > 0 && i > id - kPageArticles; --i) page.push_back({i, Title(board, i)});
        boards.SetArticles(board, page);
      }
    }
  });

  // The rounds at which the children are killed, and a moment within each.
  std::mt19937 random{20261215};
  std::vector<long> killAt;
  for (int k = 0; k < kills; ++k)
    killAt.push_back(std::uniform_int_distribution<long>(rounds / 50, rounds - rounds / 50)(random));
  std::sort(killAt.begin(), killAt.end());
  std::vector<Clock::time_point> killed;
  const auto started = Clock::now();
  std::optional<int> last;
  int starts = 0;
  while (!last) {
    test::ChildProgram child(self, {"--child", dir.path().string(), std::to_string(rounds)});
    ++starts;
    if (killed.size() < killAt.size()) {
      while (RoundsDone(dir.path()) < killAt[killed.size()] && !child.Wait(1ms)) {
      }
      std::this_thread::sleep_for(
          std::chrono::milliseconds(std::uniform_int_distribution<int>(0, 30)(random)));
      child.Signal(SIGKILL);
      if (!child.Wait(10s)) return 2;
      killed.push_back(Clock::now());
      continue;
    }
    last = child.Wait(10min);
    if (!last) last = -2;
  }
  const double seconds = std::chrono::duration<double>(Clock::now() - started).count();
  publishing.store(false);
  publisher.join();

  Connection check;
  OpenDatabase(check, dir / "mavo.sdb");
  const ResultTable stored = Query(check, "select title from info");
  std::lock_guard lock(mutex);
  std::map<std::string, int> deliveries;
  int uncounted = 0;
  for (const Accepted& a : accepted) {
    uncounted += a.more;
    for (const std::string& title : a.titles) ++deliveries[title];
  }
  int missing = 0, twice = 0;
  for (const auto& row : stored.rows) {
    const auto found = deliveries.find(row[0]);
    if (found == deliveries.end()) {
      ++missing;
    } else {
      twice += found->second - 1;
    }
  }
  // A message sent again after a kill between its acceptance and its mark comes again whole, and next.
  int inWindow = 0, resent = 0;
  for (std::size_t i = 1; i < accepted.size(); ++i) {
    const Accepted& before = accepted[i - 1];
    const bool crashBetween = std::any_of(killed.begin(), killed.end(), [&](const Clock::time_point& k) {
      return k >= before.at && k <= accepted[i].at;
    });
    if (crashBetween && accepted[i].titles == before.titles) {
      ++resent;
      inWindow += static_cast<int>(before.titles.size());
    }
  }
  const int faults = twice - inWindow;
  std::printf(
      "rounds %ld in %.1f s, children started %d, killed %zu, last exit %d\n"
      "articles stored %d; requests accepted %zu, refused %d; articles only counted (more) %d\n"
      "never delivered %d, delivered twice within the crash window %d (in %d messages), twice otherwise %d\n",
      RoundsDone(dir.path()), seconds, starts, killed.size(), *last, stored.RowCount(), accepted.size(),
      refused, uncounted, missing, inWindow, resent, faults);
  return *last == 0 && missing == 0 && faults == 0 && uncounted == 0 ? 0 : 1;
}

}  // namespace
}  // namespace qw

int main(int argc, char** argv) {
  if (argc == 4 && std::string(argv[1]) == "--child") return qw::RunChild(argv[2], std::atol(argv[3]));
  long rounds = 1000;
  int kills = 20;
  for (int i = 1; i + 1 < argc; i += 2) {
    if (std::string(argv[i]) == "--rounds") rounds = std::atol(argv[i + 1]);
    if (std::string(argv[i]) == "--kills") kills = std::atoi(argv[i + 1]);
  }
  const std::string self = std::filesystem::canonical("/proc/self/exe").string();
  return qw::RunSoak(self, rounds, kills);
}
