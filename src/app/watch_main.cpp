// qw-watch: monitoring without a window, for the machine that is always on. The same rounds as the window's
// 监控勾选, with the same code and texts, on a program directory made on the desktop, its push channels
// included; the status lines go to standard output, one line each with its time, and errors to standard
// error.
//
//   qw-watch [--dir DIR] [--once] [--interval SECONDS] [--schemes ticked|all|ID,ID,...]
//
// Exit status: 0 stopped by SIGTERM or SIGINT, or --once with every scheme checked without failure; 1 --once
// with schemes that failed (named on standard error); 2 what a restart cannot mend: bad usage, no database or
// one that cannot be opened, no scheme to watch; 3 another monitor on the database; 4 the database was
// deleted or replaced while being watched (a restart watches the new one).

#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "health/health_book.h"
#include "keywords/global_keywords.h"
#include "log/status_log.h"
#include "monitor/free_memory.h"
#include "monitor/monitor_worker.h"
#include "monitor/stoppable_log.h"
#include "notify/pending_news.h"
#include "push/push_sender.h"
#include "storage/article_indexes.h"
#include "storage/database.h"
#include "storage/scheme_cache.h"
#include "storage/settings_file.h"
#include "storage/storage.h"
#include "text/encoding.h"
#include "watch/line_status_log.h"
#include "watch/monitor_lock.h"
#include "watch/monitor_session.h"
#include "watch/watch_options.h"
#include "watch/watch_queue.h"

namespace {

constexpr int kDone = 0;
constexpr int kSchemesFailed = 1;
constexpr int kCannotStart = 2;
constexpr int kMonitoredElsewhere = 3;
constexpr int kDatabaseGone = 4;

// A stop waits this long for the round to end where it stands; past it the process ends around the worker,
// as the window does (the database's journal keeps every statement whole).
constexpr std::chrono::milliseconds kEndingGrace{900};

// The worker tells the main thread it has ended with this signal.
constexpr int kWorkerEnded = SIGUSR1;

// A line on standard error, its controls made visible as the status lines' are (names and outcomes come from
// pages and schemes).
void Complain(const std::string& message) {
  std::fprintf(stderr, "qw-watch: %s\n", qw::PrintableText(message).c_str());
}

int Fail(int status, const std::string& message) {
  Complain(message);
  return status;
}

// Until the rounds start nothing is under way that a stop would have to finish: a signal ends the start at
// once, as a stop between rounds would end the program.
void EndStart(int) { ::_exit(kDone); }

// While starting, SIGTERM and SIGINT end the program at once (start true); from the rounds on they wait for
// the main thread's sigwait. Only the main thread runs while starting.
void StopsEndStart(bool start) {
  sigset_t stops;
  sigemptyset(&stops);
  sigaddset(&stops, SIGTERM);
  sigaddset(&stops, SIGINT);
  if (start) {
    struct sigaction action {};
    action.sa_handler = EndStart;
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
  }
  // A signal that comes once they are blocked again stays pending for the sigwait.
  pthread_sigmask(start ? SIG_UNBLOCK : SIG_BLOCK, &stops, nullptr);
}

std::filesystem::path ProgramDirectory() {
  std::error_code error;
  const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
  return error ? std::filesystem::current_path() : program.parent_path();
}

sigset_t WatchedSignals() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGTERM);
  sigaddset(&set, SIGINT);
  sigaddset(&set, kWorkerEnded);
  return set;
}

// "scheme 5 (name) failed: outcome", UTF-8.
std::string Failure(int id, const qw::SchemeHealth& state, const qw::SchemeCache& cache) {
  return "scheme " + std::to_string(id) + " (" + qw::GbkToUtf8(cache.Get(id, qw::kRuleName)) +
         ") failed: " + qw::GbkToUtf8(state.outcome);
}

// The schemes checked by the round that failed, each with what came of it; UTF-8.
std::vector<std::string> Failures(const std::set<int>& checked, const qw::HealthBook& health,
                                  const qw::SchemeCache& cache) {
  std::vector<std::string> failures;
  for (const int id : checked) {
    const qw::SchemeHealth state = health.Of(id);
    if (state.failures == 0 || !state.pausedUntil.empty()) continue;
    failures.push_back(Failure(id, state, cache));
  }
  return failures;
}

// After a --once round: waits until the sender has made the round's messages and tried every message due,
// as long as one transfer may take at most; what failed keeps its next try for a later run. False when
// SIGTERM or SIGINT came meanwhile.
bool SettlePushes(qw::PushSender& sender, const qw::PushLimits& limits, const sigset_t& signals) {
  const std::uint64_t ticket = sender.AskToSettle();
  const auto deadline = std::chrono::steady_clock::now() + limits.connect + limits.whole;
  while (!sender.WaitSettled(ticket, std::chrono::milliseconds(100))) {
    if (std::chrono::steady_clock::now() >= deadline) return true;
    const timespec now{0, 0};
    const int number = sigtimedwait(&signals, nullptr, &now);
    if (number == SIGTERM || number == SIGINT) return false;
  }
  return true;
}

int Watch(const qw::WatchOptions& options) {
  const std::filesystem::path dir = options.dir.empty() ? ProgramDirectory() : options.dir;
  const std::filesystem::path database = dir / "mavo.sdb";
  StopsEndStart(true);
  qw::Storage storage;
  qw::Connection& main = storage.mainConnection;
  switch (qw::OpenDatabase(main, database)) {
    case qw::OpenResult::Missing:
      return Fail(kCannotStart, "no database at " + database.string());
    case qw::OpenResult::Failed:
      return Fail(kCannotStart,
                  "cannot open " + database.string() + ": " + qw::GbkToUtf8(qw::LastError(main)));
    case qw::OpenResult::Opened:
      break;
  }
  if (!qw::HasProgramTables(main))
    return Fail(kCannotStart, database.string() + " has no tables rule and info");

  qw::MonitorLockAttempt attempt = qw::TryMonitorLock(database, qw::kWatchFrontEnd);
  if (attempt.holder) {
    return Fail(kMonitoredElsewhere, database.string() + " is monitored by " +
                                         qw::DescribeHolder(*attempt.holder) + "; one monitor per database");
  }
  if (!attempt.lock.Held()) return Fail(kCannotStart, attempt.error);
  qw::EnsureArticleIndexes(main);

  const std::filesystem::path settingsPath = dir / "mavonet.ini";
  std::error_code missing;
  // The categories of the settings file list the schemes; without it every queue is empty.
  if (!std::filesystem::exists(settingsPath, missing))
    return Fail(kCannotStart, "no settings file at " + settingsPath.string() +
                                  ": its categories (类别) list the schemes to watch");
  const qw::SettingsFile settings(settingsPath);
  std::string problem;
  const std::vector<int> queue = qw::ChosenQueue(
      qw::SchemeTreeItems(main, qw::ParseCategoryValue(settings.ReadSetting(qw::CategoriesKey()))),
      options.schemes, problem);
  if (!problem.empty()) return Fail(kCannotStart, problem);
  if (queue.empty()) return Fail(kCannotStart, qw::GbkToUtf8(QW_GBK("执行队列为空！")));

  qw::RefreshSchemeCache(main, storage.schemes);
  qw::HealthBook health;
  health.Load(main);

  qw::LineStatusLog out(stdout);
  std::stop_source stop;
  qw::StoppableLog log(out, stop);
  std::atomic<bool> newArticles{false};
  qw::PendingNews news{&newArticles};
  std::mutex checkedMutex;
  std::set<int> checked;

  qw::MonitorSession session(storage, health);
  qw::MonitorFrontEnd frontEnd;
  // No chime, tray or desktop here: the news is taken and the line written.
  frontEnd.notifyNewContent = [&](qw::StatusLog& target) {
    qw::TellNewContent(target, news, qw::TimestampText());
  };
  frontEnd.healthChanged = [&](int id) {
    {
      std::lock_guard lock(checkedMutex);
      checked.insert(id);
    }
    // Articles found and lost are an error, not only a status line (--once names its failures at its end).
    const qw::SchemeHealth state = health.Of(id);
    if (!options.once && qw::StoreFailed(state)) Complain(Failure(id, state, storage.schemes));
  };
  frontEnd.everyoneKeywords = [&settings] { return qw::ReadGlobalKeywords(settings); };
  // A database deleted or replaced under the program would take the rounds' articles into a file nobody
  // reads again: the program ends instead, and a restart opens the file now at the path.
  std::atomic<bool> gone{false};
  const auto stillThere = [&] {
    if (!qw::DatabaseMoved(main)) return true;
    gone.store(true);
    log.Stop();
    return false;
  };
  frontEnd.roundEnded = [&](qw::StatusLog&) {
    out.Flush();
    if (stillThere() && options.once) log.Stop();
  };
  qw::MonitorContext context = session.Context(log, newArticles, news, qw::MonitorSettings{}, frontEnd);
  context.beforeRound = [&](std::vector<int>&, std::stop_token) { return stillThere(); };

  // The push channels, as the window pushes: a round queues its messages in the outbox, and the sender's
  // thread delivers them, telling its lines here.
  StopsEndStart(false);
  qw::SenderOptions push;
  push.database = database;
  push.statusLine = [&out](const std::string& line) { out.AppendStatusLine(line); };
  qw::PushSender sender(push);
  context.pushWake = [&sender] { sender.Wake(); };

  std::atomic<bool> ended{false};
  const pthread_t mainThread = pthread_self();
  std::thread worker([&] {
    qw::RunMonitorWorker(qw::kPassMonitoring, queue, options.intervalSeconds * 1000, context,
                         stop.get_token());
    ended.store(true);
    pthread_kill(mainThread, kWorkerEnded);
  });

  const sigset_t signals = WatchedSignals();
  bool signalled = false;
  auto deadline = std::chrono::steady_clock::time_point::max();
  while (!ended.load()) {
    int number = 0;
    if (sigwait(&signals, &number) != 0) continue;
    if (number == SIGTERM || number == SIGINT) {
      signalled = true;
      break;
    }
  }
  if (signalled) {
    // As 停止监控: no line or statement after this, the round left where it stands.
    log.Stop();
    deadline = std::chrono::steady_clock::now() + kEndingGrace;
    while (!ended.load()) {
      const auto left = deadline - std::chrono::steady_clock::now();
      if (left <= std::chrono::steady_clock::duration::zero()) {
        out.Flush();
        std::fputs("qw-watch: the round did not end in time; leaving without it\n", stderr);
        // A push under way still has its grace, and one cut off counts as an attempt.
        sender.Stop();
        std::_Exit(kDone);
      }
      const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(left).count();
      const timespec wait{static_cast<std::time_t>(ns / 1'000'000'000),
                          static_cast<long>(ns % 1'000'000'000)};
      sigtimedwait(&signals, nullptr, &wait);
    }
  }
  worker.join();
  if (gone.load()) {
    out.Flush();
    return Fail(kDatabaseGone, database.string() +
                                   " was deleted or replaced while being watched; a restart watches the file "
                                   "now there");
  }
  if (options.once && !signalled && !SettlePushes(sender, push.limits, signals)) {
    signalled = true;
    deadline = std::chrono::steady_clock::now() + kEndingGrace;
  }
  out.Flush();

  // What the rounds changed in the schemes' health, the times of the last checks included; after a signal
  // within what is left of the grace, however long another connection holds the database.
  std::string error;
  {
    const qw::BusyDeadline bound(deadline);
    if (!health.Save(main, true, &error) && !error.empty())
      Complain("the schemes' health was not saved: " + qw::GbkToUtf8(error));
  }
  if (signalled || !options.once) return kDone;
  const std::vector<std::string> failures = Failures(checked, health, storage.schemes);
  for (const std::string& failure : failures) Complain(failure);
  return failures.empty() ? kDone : kSchemesFailed;
}

}  // namespace

int main(int argc, char** argv) {
  // Every thread started from here on leaves these signals to the main thread's wait.
  const sigset_t signals = WatchedSignals();
  pthread_sigmask(SIG_BLOCK, &signals, nullptr);
  // A reader of the output that went away must not end the program in the middle of a round.
  signal(SIGPIPE, SIG_IGN);
  qw::ShareAllocatorHeaps();

  qw::WatchOptions options;
  std::string problem;
  if (!qw::ParseWatchOptions(std::vector<std::string>(argv + 1, argv + argc), options, problem)) {
    std::fprintf(stderr, "qw-watch: %s\n%s", problem.c_str(), qw::kWatchUsage);
    return kCannotStart;
  }
  if (options.help) {
    std::fputs(qw::kWatchUsage, stdout);
    return kDone;
  }
  // A scheme fetched through the browser starts the renderer helper; here it never needs a screen.
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  return Watch(options);
}
