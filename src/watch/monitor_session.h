#pragma once
// What every monitoring run of one program shares, whichever front end started it (the window or qw-watch):
// the schemes' locks and completed markers, the sites' pauses, the health book, and the wiring of one
// worker's MonitorContext from them. Both front ends build their workers here, so a round is the same round
// under either.

#include <atomic>
#include <functional>
#include <string>

#include "extract/collect_scheme.h"
#include "fetch/http_fetcher.h"
#include "keywords/title_judge.h"
#include "monitor/monitor_worker.h"
#include "monitor/scheme_locks.h"
#include "monitor/site_pauses.h"
#include "notify/pending_news.h"
#include "push/push_gate.h"
#include "render/render_session.h"

namespace qw {

class HealthBook;
class StatusLog;
struct Storage;

// What a front end sets for its workers; tests shorten the waits.
struct MonitorSettings {
  FetchLimits fetchLimits{};
  RenderSettings render{};
  // After each stored article (400 ms by default) and the time text.
  std::function<void()> pauseAfterStore{};
  std::function<std::string()> timestamp{};
};

// The front end's part of a worker; every member may be left empty.
struct MonitorFrontEnd {
  // At the end of a round that stored something: the alert, which takes the news and writes its line.
  std::function<void(StatusLog& log)> notifyNewContent{};
  // After a scheme's health changed; on the worker's thread.
  std::function<void(int id)> healthChanged{};
  // The keyword lists of every scheme, read as each round starts.
  std::function<KeywordLists()> everyoneKeywords{};
  // After every round of a monitoring run, its lines and alert written, before the wait for the next one;
  // on the worker's thread. Whatever delivers the round's news beyond the program (the push outbox) plugs
  // in here.
  std::function<void(StatusLog& log)> roundEnded{};
};

class MonitorSession {
 public:
  MonitorSession(Storage& storage, HealthBook& health) : storage_(storage), health_(health) {}

  // The context of one worker writing to log; flag and news are the front end's alert's.
  MonitorContext Context(StatusLog& log, std::atomic<bool>& flag, PendingNews& news,
                         const MonitorSettings& settings, const MonitorFrontEnd& frontEnd);

 private:
  Storage& storage_;
  HealthBook& health_;
  SchemeLocks locks_;
  CompletedSchemes completed_;
  // Shared by every worker, so no pass asks a site that asked for a pause.
  SitePauses pauses_;
  PushGate pushGate_;
};

// The line an alert writes at the end of a round that stored something, with the time text; GBK.
std::string NewContentLine(const std::string& time);

// The alert of a front end without a desktop: the news is taken, lowering its flag (handed to deliver, when
// given), and the line written, as the window's alert does.
void TellNewContent(StatusLog& log, PendingNews& news, const std::string& time,
                    const std::function<void(const NewsNotice&)>& deliver = {});

}  // namespace qw
