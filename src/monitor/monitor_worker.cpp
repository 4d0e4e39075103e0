#include "monitor/monitor_worker.h"

#include <chrono>
#include <optional>
#include <set>

#include "extract/collect_scheme.h"
#include "health/health_book.h"
#include "keywords/keyword_judge.h"
#include "log/status_log.h"
#include "monitor/fetch_ahead.h"
#include "monitor/free_memory.h"
#include "monitor/scheme_locks.h"
#include "monitor/site_pauses.h"
#include "notify/pending_news.h"
#include "push/push_gate.h"
#include "push/push_outbox.h"
#include "storage/database_busy.h"
#include "storage/keyword_marks.h"
#include "storage/scheme_cache.h"
#include "storage/sql_runner.h"
#include "text/encoding.h"
#include "text/waiting.h"

namespace qw {

std::vector<int> BuildQueue(const std::vector<TreeItem>& tree, int passKind) {
  std::vector<int> queue;
  for (const TreeItem& item : tree) {
    if (item.level < 2) continue;  // categories
    if (passKind == kPassAll || item.checked == passKind) queue.push_back(item.value);
  }
  return queue;
}

std::vector<int> RequeueAfterReload(const std::vector<TreeItem>& tree, const std::vector<int>& queue,
                                    const std::vector<int>& added) {
  const std::set<int> kept(queue.begin(), queue.end());
  const std::set<int> fresh(added.begin(), added.end());
  std::vector<int> next;
  for (const TreeItem& item : tree) {
    if (item.level < 2) continue;
    if (kept.contains(item.value) || (fresh.contains(item.value) && item.checked == 1))
      next.push_back(item.value);
  }
  return next;
}

namespace {

// How often a worker waiting for the main connection to write the health or make the marks' table tests
// the busy flag again.
constexpr std::int32_t kBusyPollMs = 100;

std::string Now(const MonitorContext& context) {
  return context.timestamp ? context.timestamp() : TimestampText();
}

// "方案N（名称）可能需要重新登录", GBK: what the status line and the push say of a login that expired.
std::string LoginExpiredLine(int id, const std::string& name) {
  return QW_GBK("方案") + std::to_string(id) + QW_GBK("（") + name + QW_GBK("）") + LoginExpiredOutcome();
}

// What a judged pass tells beyond its own lines and the articles it handed to the alert as it stored them:
// its check to the health, and a line when the scheme has just turned failing or recovered, or its login has
// just expired. True in that last case.
bool Tell(int id, const SchemeOutcome& outcome, MonitorContext& context) {
  if (context.health == nullptr) return false;
  const CheckResult result = ResultOf(outcome);
  const bool loginWasExpired = LoginExpired(context.health->Of(id));
  const HealthTurn turn = context.health->Record(id, result, Now(context));
  const std::string idText = std::to_string(id);
  // The health now holds what was just recorded.
  const bool loginTurned = !loginWasExpired && result.outcome.starts_with(LoginExpiredOutcome());
  if (loginTurned) {
    // Said once, as it turns: the user has something to do that no later round will do for them.
    context.log.AppendStatusLine("\r\n" + LoginExpiredLine(id, context.cache.Get(id, kRuleName)) +
                                 QW_GBK("：请在方案设置中点“登录获取”"));
  }
  if (turn == HealthTurn::kFailing) {
    context.log.AppendStatusLine(QW_GBK("\r\n方案") + idText + QW_GBK("已连续") +
                                 std::to_string(kFailingStreak) + QW_GBK("次失败：") + result.outcome);
  } else if (turn == HealthTurn::kRecovered) {
    context.log.AppendStatusLine(QW_GBK("\r\n方案") + idText + QW_GBK("已恢复正常：") + result.outcome);
  }
  if (context.healthChanged) context.healthChanged(id);
  return loginTurned;
}

// The scheme's site asked for a pause that has not ended: the scheme is not asked this round.
void TellPaused(int id, const std::string& site, std::time_t until, MonitorContext& context) {
  const std::string untilText = TimestampText(until);
  context.log.AppendStatusLine(QW_GBK("\r\n任务") + std::to_string(id) + QW_GBK("已跳过：站点 ") + site +
                               QW_GBK(" 要求暂停访问，") + untilText + QW_GBK(" 前不再访问"));
  if (context.health == nullptr) return;
  context.health->Paused(id, untilText, until);
  if (context.healthChanged) context.healthChanged(id);
}

// Writes what the pass changed in the schemes' health. A database that refuses is told once.
void SaveHealth(MonitorContext& context, std::stop_token stop) {
  if (context.health == nullptr) return;
  BusyGuard guard(context.busy, kBusyPollMs, stop);
  if (!guard.held()) return;
  std::string error;
  if (!context.health->Save(context.main, false, &error) && !error.empty()) {
    context.log.AppendStatusLine(QW_GBK("\r\n方案状态未能保存到数据库：") + error);
  }
}

bool AnyKeywords(const std::vector<int>& queue, const KeywordJudge& keywords, const SchemeCache& cache) {
  if (keywords.EveryoneHasKeywords()) return true;
  for (const int id : queue) {
    const KeywordLists lists = KeywordListsOf(cache.Options(id));
    if (!lists.watch.empty() || !lists.mute.empty()) return true;
  }
  return false;
}

// Whether the marks of this round's articles can be recorded: the table is there or has just been made. A
// database that refuses it (read-only, say) keeps no marks, while the alert still follows the keywords.
bool ReadyToMark(MonitorContext& context, const std::stop_token& stop) {
  BusyGuard guard(context.busy, kBusyPollMs, stop);
  return guard.held() && EnsureKeywordMarks(context.main);
}

// Removes marks of articles deleted since, before this round stores articles under their ids.
void ForgetGoneMarks(MonitorContext& context, const std::stop_token& stop) {
  BusyGuard guard(context.busy, kBusyPollMs, stop);
  if (guard.held()) ForgetMarksOfGoneArticles(context.main);
}

// What a round that pushes keeps: its row's contents and the alerting articles it stored, and whether the
// row in the database names the schemes that watch as the round now knows them.
struct PushState {
  std::optional<PushRound> round;
  bool watchingStored = true;
};

// Starts this round's push when the program pushes, a channel is on and the tables are there or have just
// been made. The schemes that watch for keywords as the round starts go into its row.
void BeginPush(const std::vector<int>& queue, const KeywordLists& everyone, MonitorContext& context,
               PushState& push, const std::stop_token& stop) {
  push = {};
  if (!context.pushWake) return;
  BusyGuard guard(context.busy, kBusyPollMs, stop);
  if (!guard.held()) return;
  const std::optional<std::int64_t> latestRound =
      context.pushGate != nullptr ? context.pushGate->Ready(context.main) : PushRoundsReady(context.main);
  if (!latestRound) return;
  std::set<int> watching;
  for (const int id : queue) {
    if (!everyone.watch.empty() || !KeywordListsOf(context.cache.Options(id)).watch.empty())
      watching.insert(id);
  }
  push.round = BeginPushRound(*latestRound, queue, watching);
}

// Sets the round up to judge each new article by the keywords as they stand now and to push those that
// alert; a round without either judges nothing and stores as it always has.
void JudgeByKeywords(const std::vector<int>& queue, KeywordJudge& keywords, MonitorContext& context,
                     CollectContext& collect, PushState& push, const std::stop_token& stop) {
  collect.judgeArticle = nullptr;
  const KeywordLists everyone = context.everyoneKeywords ? context.everyoneKeywords() : KeywordLists{};
  keywords.BeginRound(everyone);
  const bool judge = AnyKeywords(queue, keywords, context.cache);
  BeginPush(queue, everyone, context, push, stop);
  if (!judge && !push.round) return;
  const bool record = judge && ReadyToMark(context, stop);
  collect.judgeArticle = [&keywords, &push, judge, record](int id, const std::string& title) {
    ArticleVerdict article;
    KeywordMark mark = KeywordMark::kNone;
    if (judge) {
      KeywordVerdict verdict = keywords.Judge(id, title);
      mark = verdict.mark;
      article = {verdict.alerts, std::move(verdict.keyword), {}};
      if (record) article.markStatement = KeywordMarkStatement(verdict.mark, article.keyword);
    }
    if (!push.round) return article;
    // The round's row goes with its first alerting article that is stored, after the mark, which takes the
    // article's id from the insert. An unmarked article whose alert its row would read back wrongly (the
    // scheme's lists changed since the round began) has the row's watching schemes written again. Either
    // counts as done only once its article's insert took it along.
    PushRound& round = *push.round;
    if (mark == KeywordMark::kNone && article.alerts == round.watching.contains(id)) {
      if (article.alerts) {
        round.watching.erase(id);
      } else {
        round.watching.insert(id);
      }
      push.watchingStored = false;
    }
    std::string rowStatement;
    if (article.alerts && !round.written) {
      rowStatement = PushRoundStatement(round);
    } else if (round.written && !push.watchingStored) {
      rowStatement = PushRoundWatchingStatement(round);
    }
    if (!rowStatement.empty()) {
      if (!article.markStatement.empty()) article.markStatement += ";";
      article.markStatement += rowStatement;
      article.markStored = [&push] {
        push.round->written = true;
        push.watchingStored = true;
      };
    }
    return article;
  };
}

// The round's alerting articles go to the sender, which makes them the channels' messages before it sends
// anything; it is woken when there is something to make. Until then the round's row keeps them.
void EndPush(MonitorContext& context, PushState& push) {
  if (!push.round) return;
  const bool written = FinishPushRound(std::move(*push.round));
  push.round.reset();
  if (written) context.pushWake();
}

// The alerting articles a scheme's pass stored, for the round's message; their texts as stored. One
// stored without the round's row tells the next round to ask again whether and how it pushes.
void KeepAlerted(const SchemeRow& row, const SchemeOutcome& outcome, MonitorContext& context,
                 PushState& push) {
  if (!push.round) return;
  bool alerted = false;
  for (const StoredArticle& article : outcome.stored) {
    if (!article.alerts) continue;
    push.round->alerted.Add(row[kRuleName], article.title, article.url, article.keyword);
    alerted = true;
  }
  if (alerted && !push.round->written && context.pushGate != nullptr) context.pushGate->Forget();
}

// A scheme whose login has just expired goes to every channel that is on as a message of its own, once: it is
// written in one unit with the health that says it turned, so that neither a stop nor a crash loses it or
// tells it again. A database that refuses leaves it to the round's end.
void KeepLoginExpired(int id, const SchemeRow& row, MonitorContext& context, PushState& push,
                      const std::stop_token& stop) {
  if (!push.round) return;
  const std::string caption = LoginExpiredLine(id, row[kRuleName]);
  const std::string text = QW_GBK("请在方案设置中点“登录获取”");
  if (context.health != nullptr) {
    BusyGuard guard(context.busy, kBusyPollMs, stop);
    std::string error;
    using namespace std::chrono;
    const std::int64_t nowMs = duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
    if (guard.held() &&
        context.health->Save(context.main, false, &error, NoticeStatement(caption, text, nowMs))) {
      context.pushWake();
      return;
    }
    if (!error.empty()) context.log.AppendStatusLine(QW_GBK("\r\n方案状态未能保存到数据库：") + error);
  }
  push.round->alerted.notices.emplace_back(caption, text);
}

// One pass over the queue, its pages fetched ahead; each scheme is judged in queue order as the serial form
// would. False when stopped.
bool CollectQueue(const std::vector<int>& queue, MonitorContext& context, CollectContext& collect,
                  KeywordJudge& keywords, std::stop_token stop) {
  ForgetGoneMarks(context, stop);
  PushState push;
  JudgeByKeywords(queue, keywords, context, collect, push, stop);
  // A round that stops before its end leaves its row to a later fold.
  struct Leave {
    PushState& push;
    ~Leave() {
      if (push.round) LeavePushRound(*push.round);
    }
  } leave{push};
  // No engine process outlives the pass: the renderer ends when it does, after the fetches that use it.
  RenderSession renderer(context.render, stop);
  collect.renderer = &renderer;
  struct Forget {
    CollectContext& collect;
    ~Forget() { collect.renderer = nullptr; }
  } forget{collect};
  FetchAhead ahead(queue, context.cache, context.locks, context.fetchLimits, stop, context.pauses, &renderer);
  for (std::size_t index = 0; index < queue.size(); ++index) {
    const int id = queue[index];
    // Another worker collecting this scheme finishes first; this pass then starts from its marker.
    std::optional<SchemeLocks::Hold> hold;
    if (stop.stop_requested() || !context.locks.Acquire(id, stop, hold, &ahead)) return false;
    // The row as the cache holds it at this turn is what the serial form would read and fetch with now.
    const std::optional<SchemeRow> row = context.cache.Row(id);
    if (!row) {
      ahead.Skip(index);
      ReportMissingScheme(id, collect);
      continue;
    }
    if (context.pauses != nullptr) {
      const std::string site = SiteOf((*row)[kRuleUrl]);
      const std::optional<std::time_t> until = context.pauses->PausedUntil(site);
      if (until && !ahead.AnsweredWithPause(index)) {
        ahead.Skip(index);
        TellPaused(id, site, *until, context);
        continue;
      }
    }
    const std::optional<FetchedPage> page =
        ahead.Take(index, PageRequestOf(*row, context.cache.Options(id)), hold->EndedPassesBefore());
    if (!page) return false;
    const SchemeOutcome outcome = CollectFetchedPage(id, *row, *page, collect);
    const bool loginTurned = outcome.judged && Tell(id, outcome, context);
    KeepAlerted(*row, outcome, context, push);
    if (loginTurned) KeepLoginExpired(id, *row, context, push, stop);
  }
  SaveHealth(context, stop);
  EndPush(context, push);
  return true;
}

}  // namespace

void RunMonitorWorker(int passKind, const std::vector<int>& firstQueue, std::int32_t intervalMs,
                      MonitorContext& context, std::stop_token stop) {
  std::vector<int> queue = firstQueue;
  // Waits far below (a statement's lock wait) end too once this worker is stopped.
  const ThreadStopScope threadStop(stop);
  SqlRunner sql(context.main, context.busy, context.log, stop);
  CollectContext collect{context.cache,
                         sql,
                         context.log,
                         context.newArticleFlag,
                         context.completed,
                         context.fetchLimits,
                         stop,
                         context.pauseAfterStore,
                         context.timestamp};
  // Each article reaches the alert's news as it is stored, raising the flag in the same step: a round that
  // ends meanwhile finds both or neither.
  if (context.news != nullptr) {
    collect.articleStored = [&context](int id, const std::string& name, const StoredArticle& article) {
      context.news->Add({id, name, article.title, article.url, article.alerts, article.keyword});
    };
  }
  // Kept from round to round, so that lists that stay as they are are compiled once.
  KeywordJudge keywords(context.cache);
  for (;;) {
    if (!CollectQueue(queue, context, collect, keywords, stop)) return;
    if (passKind != kPassMonitoring || stop.stop_requested()) return;
    context.log.AppendStatusLine(QW_GBK("\r\n本轮执行完毕！----") + Now(context));
    // A stop since the round's last line leaves it without an alert, as it leaves it without the line.
    if (stop.stop_requested()) return;
    if (context.newArticleFlag.load() && context.notifyNewContent) context.notifyNewContent(context.log);
    if (context.roundEnded) context.roundEnded(context.log);
    ReturnFreeMemory(context.main);
    if (!WaitPumping(intervalMs, 0, stop)) return;
    if (context.beforeRound && !context.beforeRound(queue, stop)) return;
    context.log.SetStatusText("");
  }
}

}  // namespace qw
