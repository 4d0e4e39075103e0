#pragma once
// Monitoring rounds as qw-watch runs them, for the soaks: the session wired with a line log to nowhere, the
// alert without its chime, no keywords, and the push sender.

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <stop_token>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "keywords/title_judge.h"
#include "log/status_log.h"
#include "monitor/monitor_worker.h"
#include "monitor/stoppable_log.h"
#include "notify/pending_news.h"
#include "push/push_sender.h"
#include "watch/line_status_log.h"
#include "watch/monitor_session.h"

namespace qw {

// The front end beside the log: the alert without its chime, no keywords, the round's end as the caller says.
inline MonitorFrontEnd QuietFrontEnd(PendingNews& news, std::function<void(StatusLog&)> roundEnded) {
  MonitorFrontEnd frontEnd;
  frontEnd.notifyNewContent = [&news](StatusLog& target) { TellNewContent(target, news, TimestampText()); };
  frontEnd.healthChanged = [](int) {};
  frontEnd.everyoneKeywords = [] { return KeywordLists{}; };
  frontEnd.roundEnded = std::move(roundEnded);
  return frontEnd;
}

struct WatchPush {
  // The sender's delays between attempts; its own when empty.
  std::function<std::chrono::milliseconds(int attempts)> delay{};
  // After the rounds, before the sender stops; its answer is WatchRounds'.
  std::function<bool(PushSender& sender)> afterRounds{};
};

// Rounds on a thread of their own until afterRound returns false. True unless push.afterRounds says no.
inline bool WatchRounds(const std::filesystem::path& database, MonitorSession& session,
                        const std::vector<int>& queue, int passKind, const std::function<bool()>& afterRound,
                        WatchPush push = {}) {
  std::FILE* sink = std::fopen("/dev/null", "w");
  bool answer = true;
  {
    LineStatusLog out(sink);
    std::stop_source stop;
    StoppableLog log(out, stop);
    std::atomic<bool> newArticles{false};
    PendingNews news{&newArticles};
    const MonitorFrontEnd frontEnd = QuietFrontEnd(news, [&](StatusLog&) {
      out.Flush();
      if (!afterRound()) log.Stop();
    });
    MonitorSettings settings;
    settings.pauseAfterStore = [] {};
    MonitorContext context = session.Context(log, newArticles, news, settings, frontEnd);
    SenderOptions options;
    options.database = database;
    options.statusLine = [&out](const std::string& line) { out.AppendStatusLine(line); };
    if (push.delay) options.delay = push.delay;
    PushSender sender(std::move(options));
    context.pushWake = [&sender] { sender.Wake(); };
    // The worker's stop stays with its thread, as in qw-watch.
    std::thread([&] { RunMonitorWorker(passKind, queue, 0, context, stop.get_token()); }).join();
    if (push.afterRounds) answer = push.afterRounds(sender);
  }
  std::fclose(sink);
  return answer;
}

}  // namespace qw
