// Pushing through crashes: rounds as qw-watch runs them, in a child process that is killed (SIGKILL) at
// random moments and started again, beside the window's sender on the same database, which this process stops
// and starts again every few seconds (as the window is quit and started). Two webhook channels on loopback
// receivers that answer more slowly than a round takes and refuse half the requests at random; the second
// starts with 1,000 messages waiting and refuses everything until 60% of the rounds are done, so that it is
// pushed past its limit of 1,000 waiting messages and folds. One scheme behind a login expires every 40
// rounds for 8 rounds, so that its notice goes to both channels each time.
//
// soak_push [--rounds N] [--kills K] runs N rounds in all (default 1,000) over 10 local boards to which a
// publisher thread adds up to 6 articles after each round, killing the child K times (default 20) at random
// rounds and at a random moment within them. Rounds follow each other without a wait and the senders try a
// refused message again after 10 ms. The last child runs its rounds to the end, then waits for the outbox to
// empty. Every stored article and every notice must have reached each channel in an accepted request (the
// folded channel may count an article rather than list it); one that arrived twice is counted as in the
// crash window when its whole message was accepted again right after, with a kill in between (the way the
// README names), as a fault otherwise. The exit status is 0 when nothing was lost and there was no fault.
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
#include <set>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "health/health_book.h"
#include "monitor/monitor_worker.h"
#include "push/push_channel.h"
#include "push/push_message.h"
#include "push/push_outbox.h"
#include "push/push_sender.h"
#include "storage/database.h"
#include "storage/scheme_cache.h"
#include "storage/storage.h"
#include "support/board_server.h"
#include "support/child_program.h"
#include "support/http_test_server.h"
#include "support/starter_schema.h"
#include "support/temp_dir.h"
#include "text/gbk_text.h"
#include "watch/monitor_lock.h"
#include "watch/monitor_session.h"
#include "watch_rounds.h"

namespace qw {
namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

constexpr int kBoards = 10;
// The board of the scheme behind a login, after the others.
constexpr int kLoginBoard = kBoards + 1;
constexpr int kPageArticles = 40;
// New articles published after a round, at most.
constexpr int kPerRound = 6;
// The messages the second channel starts with.
constexpr int kBacklog = 1000;
// The login expires every kLoginEvery rounds for kLoginExpired rounds.
constexpr int kLoginEvery = 40;
constexpr int kLoginExpired = 8;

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
  const auto deadline = Clock::now() + 10min;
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
  for (int b = 1; b <= kLoginBoard; ++b) queue.push_back(b);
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

std::string Title(int board, int id) {
  std::string title = "p";
  return title.append(std::to_string(board)).append("-").append(std::to_string(id));
}

// What a receiver accepted: each request's caption, titles, its count beyond them, and when.
struct Accepted {
  std::string caption;
  std::vector<std::string> titles;
  int more = 0;
  Clock::time_point at;
  bool SameMessage(const Accepted& other) const {
    return caption == other.caption && titles == other.titles && more == other.more;
  }
};

// A channel's receiver: slower than a round, refusing half at random, and everything while refusing says so.
class Receiver {
 public:
  Receiver(unsigned seed, std::function<bool()> refusing)
      : coin_(seed),
        refusing_(std::move(refusing)),
        server_([this](const test::ReceivedRequest& request, test::ResponseStream& stream) {
          Answer(request, stream);
        }) {
    server_.KeepRequests(false);
  }
  std::string Url(const char* path) const { return server_.Url(path); }
  std::vector<Accepted> Taken() {
    std::lock_guard lock(mutex_);
    return accepted_;
  }
  int Refused() {
    std::lock_guard lock(mutex_);
    return refused_;
  }

 private:
  void Answer(const test::ReceivedRequest& request, test::ResponseStream& stream) {
    std::chrono::milliseconds delay;
    bool refuse;
    {
      std::lock_guard lock(mutex_);
      delay = std::chrono::milliseconds(std::uniform_int_distribution<int>(20, 50)(coin_));
      refuse = refusing_() || std::bernoulli_distribution(0.5)(coin_);
    }
    if (!stream.HoldFor(delay)) return;
    if (refuse) {
      std::lock_guard lock(mutex_);
      ++refused_;
      stream.Send(test::MakeResponse(503, "busy"));
      return;
    }
    const std::string& raw = request.raw;
    const auto body = nlohmann::json::parse(raw.substr(raw.find("\r\n\r\n") + 4), nullptr, false);
    Accepted one{{}, {}, 0, Clock::now()};
    if (body.is_object()) {
      one.caption = body.value("caption", "");
      for (const auto& article : body.value("articles", nlohmann::json::array()))
        one.titles.push_back(article.value("title", ""));
      one.more = body.value("more", 0);
    }
    {
      std::lock_guard lock(mutex_);
      accepted_.push_back(std::move(one));
    }
    stream.Send(test::MakeResponse(200, "{}"));
  }

  std::mutex mutex_;
  std::mt19937 coin_;
  std::function<bool()> refusing_;
  std::vector<Accepted> accepted_;
  int refused_ = 0;
  test::HttpTestServer server_;
};

// What reached a channel, against what should have.
struct Tally {
  int missing = 0;        // stored, never delivered
  int twice = 0;          // listed more than once
  int inWindow = 0;       // of those, explained by a message sent again after a kill
  int resent = 0;         // such messages
  int counted = 0;        // articles delivered only as a count
  int notices = 0;        // notices delivered
  int noticesResent = 0;  // of those, sent again after a kill
};

Tally Count(const std::vector<Accepted>& accepted, const std::vector<std::string>& expected,
            const std::vector<Clock::time_point>& killed) {
  Tally tally;
  std::map<std::string, int> deliveries;
  for (const Accepted& a : accepted) {
    tally.counted += a.more;
    for (const std::string& title : a.titles) ++deliveries[title];
    if (a.titles.empty() && a.more == 0 && a.caption.find("重新登录") != std::string::npos) ++tally.notices;
  }
  int listed = 0;
  for (const std::string& title : expected) {
    const auto found = deliveries.find(title);
    if (found == deliveries.end()) continue;
    ++listed;
    tally.twice += found->second - 1;
  }
  // Articles only counted stand for those not listed; a count short of them is a loss.
  tally.missing = std::max(0, static_cast<int>(expected.size()) - listed - tally.counted);
  // The message accepted last before a kill may have been the one in flight, taken by the service and not yet
  // removed: what it lists may come again (with the messages folded into it meanwhile).
  std::set<std::size_t> inFlightAtKill;
  for (const Clock::time_point& k : killed) {
    std::size_t last = accepted.size();
    for (std::size_t i = 0; i < accepted.size() && accepted[i].at <= k; ++i) last = i;
    if (last < accepted.size()) inFlightAtKill.insert(last);
  }
  std::map<std::string, std::size_t> first;
  std::set<std::size_t> resent;
  for (std::size_t i = 0; i < accepted.size(); ++i) {
    const Accepted& a = accepted[i];
    if (a.titles.empty()) {
      // A notice: again right after the one taken before a kill.
      if (i > 0 && inFlightAtKill.contains(i - 1) && a.SameMessage(accepted[i - 1])) {
        ++tally.noticesResent;
        resent.insert(i);
      }
      continue;
    }
    for (const std::string& title : a.titles) {
      const auto [at, fresh] = first.emplace(title, i);
      if (fresh) continue;
      if (inFlightAtKill.contains(at->second)) {
        ++tally.inWindow;
        resent.insert(i);
      } else {
        std::printf("  %s again in request %zu, first in %zu\n", title.c_str(), i, at->second);
      }
    }
  }
  tally.resent = static_cast<int>(resent.size());
  return tally;
}

int RunSoak(const std::string& self, long rounds, int kills) {
  test::TempDir dir;
  Receiver main(20261213, [] { return false; });
  Receiver backlog(20261216, [&] { return RoundsDone(dir.path()) < rounds * 6 / 10; });

  test::BoardServer boards;
  {
    std::string schemes;
    for (int b = 1; b <= kLoginBoard; ++b)
      schemes += boards.SchemeInsert(b, 1, "board" + std::to_string(b), b, kRisingId, true);
    // The scheme behind a login: a cookie, so that a 403 says the login expired.
    schemes += "update rule set cookie='sid=soak' where id=" + std::to_string(kLoginBoard) + ";";
    Connection setup;
    OpenDatabase(setup, dir / "mavo.sdb", true);
    Execute(setup, test::StarterSchema() + "begin;" + schemes + "commit;");
    std::string error;
    PushChannel first{0, "webhook", "soak", MakeConfig({{"url", main.Url("/hook")}}), true, false};
    PushChannel second{0, "webhook", "backlog", MakeConfig({{"url", backlog.Url("/backlog")}}), true, false};
    if (!SavePushChannel(setup, first, error) || !SavePushChannel(setup, second, error) ||
        !EnsurePushTables(setup)) {
      std::printf("cannot add the channels: %s\n", error.c_str());
      return 2;
    }
    std::string fill = "begin;";
    const std::int64_t now = std::chrono::duration_cast<std::chrono::milliseconds>(
                                 std::chrono::system_clock::now().time_since_epoch())
                                 .count();
    for (int i = 0; i < kBacklog; ++i) {
      PushMessage one;
      one.Add({"old", "syn-" + std::to_string(i), "http://old.example/" + std::to_string(i), ""});
      fill += "insert into push_outbox(channel,created,attempts,next_try,message) values(" +
              std::to_string(second.id) + "," + std::to_string(now - kBacklog + i) + ",0,0,'" +
              MessageToJson(one) + "');";
    }
    Execute(setup, fill + "commit;");
  }
  boards.SetArticles(kLoginBoard, {{1, "login-1"}});

  // After each round, a few articles on random boards: a message lists every article of its round, and of
  // the rounds a kill leaves to be read back together. Every kLoginEvery rounds the login expires for a
  // while.
  std::map<int, int> lastId;
  for (int b = 1; b <= kBoards; ++b) lastId[b] = 0;
  std::atomic<bool> publishing{true};
  int expiries = 0;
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
      if (done + kLoginEvery < rounds) {
        if (done % kLoginEvery == kLoginEvery / 4) {
          boards.SetStatus(kLoginBoard, 403);
          ++expiries;
        } else if (done % kLoginEvery == kLoginEvery / 4 + kLoginExpired) {
          boards.SetStatus(kLoginBoard, 200);
        }
      }
      for (int n = std::uniform_int_distribution<int>(0, kPerRound)(random); n > 0; --n) {
        const int board = std::uniform_int_distribution<int>(1, kBoards)(random);
        const int id = ++lastId[board];
        std::vector<test::BoardArticle> page;
        for (int i = id; i > 0 && i > id - kPageArticles; --i) page.push_back({i, Title(board, i)});
        boards.SetArticles(board, page);
      }
    }
  });

  // The window's sender, quit and started again every 3 s; the largest number of messages the second channel
  // kept waiting meanwhile.
  std::atomic<bool> windowOn{true};
  std::atomic<int> peak{0};
  std::thread window([&] {
    Connection look;
    OpenDatabase(look, dir / "mavo.sdb");
    while (windowOn.load()) {
      SenderOptions options;
      options.database = dir / "mavo.sdb";
      options.delay = [](int) { return 10ms; };
      PushSender sender(std::move(options));
      for (int tick = 0; tick < 30 && windowOn.load(); ++tick) {
        std::this_thread::sleep_for(100ms);
        const ResultTable waiting =
            Query(look,
                  "select count(*) from push_outbox where channel=(select id from push_channels where "
                  "name='backlog')");
        peak = std::max(peak.load(), ToInteger(waiting.Cell(0, 0)));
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
    last = child.Wait(20min);
    if (!last) last = -2;
  }
  const double seconds = std::chrono::duration<double>(Clock::now() - started).count();
  windowOn = false;
  window.join();
  publishing.store(false);
  publisher.join();

  Connection check;
  OpenDatabase(check, dir / "mavo.sdb");
  std::vector<std::string> stored;
  const ResultTable rows = Query(check, "select title from info");
  for (const auto& row : rows.rows) stored.push_back(row[0]);
  std::vector<std::string> withBacklog = stored;
  for (int i = 0; i < kBacklog; ++i) withBacklog.push_back("syn-" + std::to_string(i));
  const Tally first = Count(main.Taken(), stored, killed);
  const Tally second = Count(backlog.Taken(), withBacklog, killed);

  std::printf(
      "rounds %ld in %.1f s, children started %d, killed %zu, last exit %d; the window's sender "
      "restarted every 3 s\n",
      RoundsDone(dir.path()), seconds, starts, killed.size(), *last);
  std::printf("articles stored %zu, login expiries %d; the second channel peaked at %d waiting\n",
              stored.size(), expiries, peak.load());
  int faults = 0;
  for (const auto& [name, tally, receiver, expected] :
       {std::tuple{"soak", first, &main, stored.size()},
        std::tuple{"backlog", second, &backlog, withBacklog.size()}}) {
    const int twiceOutside = tally.twice - tally.inWindow;
    const int noticesOutside = tally.notices - tally.noticesResent - expiries;
    std::printf(
        "%-8s requests accepted %zu, refused %d; articles %zu, never delivered %d, only counted %d; "
        "twice within the crash window %d (in %d messages), twice otherwise %d; notices %d of %d, "
        "again after a kill %d\n",
        name, receiver->Taken().size(), receiver->Refused(), expected, tally.missing, tally.counted,
        tally.inWindow, tally.resent, twiceOutside, tally.notices, expiries, tally.noticesResent);
    faults += tally.missing + twiceOutside + std::abs(noticesOutside);
  }
  return *last == 0 && faults == 0 ? 0 : 1;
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
