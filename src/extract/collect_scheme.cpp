#include "extract/collect_scheme.h"

#include <algorithm>
#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "extract/judge_hits.h"
#include "extract/login_page.h"
#include "extract/pipeline.h"
#include "fetch/cookies.h"
#include "log/status_log.h"
#include "render/render_session.h"
#include "storage/database.h"
#include "storage/sql_literal.h"
#include "storage/sql_runner.h"
#include "text/encoding.h"
#include "text/gbk_text.h"
#include "text/waiting.h"

namespace qw {
namespace {

// The design's pause after each stored article.
constexpr std::chrono::milliseconds kPauseAfterStore{400};

PassRules Snapshot(const SchemeRow& row) {
  PassRules s;
  s.name = row[kRuleName];
  s.marker = row[kRuleArttile];
  s.urlTemplate = row[kRuleBuquan];
  s.pattern = row[kRuleRegular];
  s.before = row[kRuleBefore];
  s.after = row[kRuleAfter];
  s.titleGroup = ToInteger(row[kRuleTindex]);
  s.idGroup = ToInteger(row[kRuleUindex]);
  s.otherGroup = ToInteger(row[kRuleOindex]);
  s.mode = ToInteger(row[kRuleType]);
  s.lastId = ToInteger(row[kRuleLastid]);
  return s;
}

class Pass {
 public:
  Pass(int id, CollectContext& context) : id_(id), idText_(std::to_string(id)), context_(context) {}

  SchemeOutcome Judge(const SchemeRow& row, const FetchedPage& page) {
    // A stop during the fetch leaves the page incomplete, and one before this turn leaves a page fetched
    // ahead unjudged: either way nothing of it is kept, the cookie included.
    if (Stopped()) return {};
    outcome_.judged = true;
    outcome_.fetch = page.fetch;
    outcome_.renderDeadlineHit = page.deadlineHit;
    // The merged cookie is what the next fetch of this scheme sends, until the cache is rebuilt.
    context_.cache.Set(id_, kRuleCookie, page.mergedCookie);
    if (!page.failure.empty()) {
      // The browser gave no page: its reason says more than an empty region would.
      context_.log.AppendStatusLine(page.failure);
    } else {
      if (page.deadlineHit) context_.log.AppendStatusLine(RenderDeadlineNote());
      Collect(Snapshot(row), page.text);
      // Only a failure may mean that the login has expired: a page that worked is not read again for it.
      outcome_.loginPage =
          !row[kRuleCookie].empty() && PassFailed(outcome_) &&
          LooksLikeLoginPage(page.fetch.status, row[kRuleUrl], page.fetch.finalUrl, page.text);
    }
    End();
    return std::move(outcome_);
  }

  void Missing() {
    if (Stopped()) return;
    context_.log.AppendStatusLine(QW_GBK("\r\n方案") + idText_ + QW_GBK("不在方案列表中，请刷新方案列表！"));
    End();
  }

 private:
  void End() {
    // A stopped worker leaves no further line or statement behind.
    if (Stopped()) return;
    context_.log.AppendStatusLine(QW_GBK("\r\n任务") + idText_ + QW_GBK("已结束----") + Timestamp());
  }

  void Collect(PassRules s, std::string_view page) {
    const std::string wholeBefore = s.before;
    const std::string wholeAfter = s.after;
    const MarkerUse marker = ApplyMarker(s, page);
    if (marker == MarkerUse::kMissing) context_.log.AppendStatusLine(QW_GBK("源码中末发现最后文章标记！"));
    const bool narrowed = marker == MarkerUse::kApplied;
    const std::string region = CutRegion(page, s.before, s.after);
    if (region.empty()) {
      outcome_.regionEmpty = true;
      context_.log.AppendStatusLine(QW_GBK("出错！截取源码为空，请检查方案的采集区域！"));
    }

    const std::vector<Hit> hits = MatchAll(s.pattern, region);
    outcome_.hits = static_cast<int>(hits.size());
    if (hits.empty()) {
      // Up to the last article seen there is nothing new; whether the expression still finds that article
      // tells an unchanged page from one whose layout changed. The first hit ends the search, and it is
      // near the region's start.
      outcome_.nothingNew =
          narrowed && !region.empty() && MatchesAny(s.pattern, CutRegion(page, wholeBefore, wholeAfter));
      return;
    }

    const std::vector<std::string> placeholders = TemplatePlaceholders(s.urlTemplate);
    std::int32_t highestId = s.lastId;
    const std::vector<std::size_t> toStore = HitsToStore(s, hits, highestId);
    const bool moveMarker = !(s.mode == kRisingId && highestId == s.lastId);
    if (Stopped() || (toStore.empty() && !moveMarker)) return;
    StoreRun run;
    run.started = std::chrono::steady_clock::now();
    // A stop before the commit undoes the pass's statements: the marker stays, so the next run offers them
    // all again.
    if (!context_.sql.Tidy([&](Connection& main) {
          return StoreAll(main, s, hits, toStore, placeholders, moveMarker ? &highestId : nullptr, run);
        }))
      return;
    if (!run.committed) {
      // Nothing of the pass stands: every article is unstored, whatever its own statement said.
      for (Ran& ran : run.ran) {
        if (ran.ok) ran = {std::move(ran.statement), false, run.commitError, ran.pauseAfter};
      }
      run.stored.clear();
      run.allStored = false;
      run.unstored = run.articles;
      if (run.storeError.empty()) run.storeError = run.commitError;
    }
    for (StoredArticle& article : run.stored) {
      // An article the keywords keep quiet about is stored all the same, but calls for no alert.
      if (context_.articleStored) {
        context_.articleStored(id_, s.name, article);
      } else if (article.alerts) {
        context_.newArticleFlag.store(true);
      }
      outcome_.stored.push_back(std::move(article));
    }
    outcome_.unstored = run.unstored;
    outcome_.storeError = run.storeError;
    if (run.allStored && moveMarker) {
      context_.cache.Set(id_, kRuleArttile, run.newMarker);
      context_.cache.Set(id_, kRuleLastid, std::to_string(highestId));
    }
    // A marker that did not reach the database comes back with the next refresh of the cache; until one
    // does, the scheme's passes go on looking their hits up.
    if (run.markerStored) {
      context_.completed.MarkComplete(id_);
    } else if (!run.ran.empty()) {
      context_.completed.MarkIncomplete(id_);
    }

    // The lines, each article's followed by the design's pause, counted from the start of the transaction:
    // the commit's time lies inside the pauses, which still spread the pass's lines as before.
    int pauses = 0;
    for (const Ran& ran : run.ran) {
      if (Stopped()) return;
      context_.sql.Log(ran.statement, SqlRunner::ResultOf(ran.ok, ran.error));
      if (ran.pauseAfter) Pause(run.started + ++pauses * kPauseAfterStore);
    }
    if (Stopped() || run.allStored) return;
    // Keeping the marker where it was makes the next pass offer the articles whose insert failed again.
    context_.log.AppendStatusLine(QW_GBK("\r\n任务") + idText_ +
                                  QW_GBK("有文章未能保存，保留上次的文章标记，下轮将重试！"));
  }

  // A statement of the pass's transaction and what came of it, for its line.
  struct Ran {
    std::string statement;
    bool ok = false;
    std::string error;
    // The last statement of an article: the pause follows its line.
    bool pauseAfter = false;
  };

  // What the pass's transaction did.
  struct StoreRun {
    std::chrono::steady_clock::time_point started;
    std::vector<Ran> ran;
    std::vector<StoredArticle> stored;
    // Articles the pass tried to store, and those of them not stored with the first reason (GBK).
    int articles = 0;
    int unstored = 0;
    std::string storeError;
    bool allStored = true;
    std::string newMarker;
    bool markerStored = false;
    bool committed = false;
    std::string commitError;
  };

  // The pass's new articles and its marker, in one transaction under the busy flag: one commit for the
  // pass, however many articles, where each of them was a transaction of its own. The statements and their
  // order are those of storing one at a time; an article that fails is undone alone and the rest go on, as
  // then. False when stopped before the commit, which undoes everything.
  bool StoreAll(Connection& main, const PassRules& s, const std::vector<Hit>& hits,
                const std::vector<std::size_t>& toStore, const std::vector<std::string>& placeholders,
                const std::int32_t* highestId, StoreRun& run) {
    Transaction transaction(main);
    const bool lookUpFirst = !context_.completed.IsComplete(id_);
    std::string lastUrl;
    for (const std::size_t index : toStore) {
      const Hit& hit = hits[index];
      if (Stopped()) return false;
      lastUrl = ComposeArticleUrl(s.urlTemplate, placeholders, hit);
      const std::string title = GroupText(hit, s.titleGroup);
      if (lookUpFirst && AlreadyStored(main, title, lastUrl)) continue;
      ++run.articles;
      const ArticleVerdict verdict =
          context_.judgeArticle ? context_.judgeArticle(id_, title) : ArticleVerdict{};
      const std::string insert =
          "insert into info(planname,planid,title,url,other,addtime,issoucang) values('" + SqlQuoted(s.name) +
          "'," + idText_ + ",'" + SqlQuoted(title) + "','" + SqlQuoted(lastUrl) + "','" +
          SqlQuoted(GroupText(hit, s.otherGroup)) + "','" + SqlQuoted(Timestamp()) + "',0)";
      bool marked = false;
      if (!verdict.markStatement.empty()) {
        // The mark follows in the same unit, so no other statement comes between the insert and the id the
        // mark takes from it; and the two are stored together or not at all. Where the mark cannot be
        // stored, the article is stored without it: a mark is never worth an article.
        marked = Run(main, transaction, insert + ";" + verdict.markStatement, false, run);
        if (marked && verdict.markStored) verdict.markStored();
      }
      if (marked || Run(main, transaction, insert, true, run)) {
        if (marked) run.ran.back().pauseAfter = true;
        run.stored.push_back({title, lastUrl, verdict.alerts, verdict.keyword});
      } else {
        run.allStored = false;
        ++run.unstored;
        if (run.storeError.empty()) run.storeError = run.ran.back().error;
      }
    }
    if (Stopped()) return false;
    if (highestId != nullptr && run.allStored) {
      run.newMarker = MarkerAfter(s, hits);
      run.markerStored = Run(main, transaction,
                             "update rule set arttile='" + SqlQuoted(run.newMarker) + "',arturl='" +
                                 SqlQuoted(lastUrl) + "',lasttime='" + SqlQuoted(Timestamp()) +
                                 "',lastid=" + std::to_string(*highestId) + " where id=" + idText_,
                             false, run);
    }
    run.committed = run.ran.empty() || transaction.Commit(run.commitError);
    if (!run.committed) run.markerStored = false;
    return true;
  }

  // One unit of the transaction, remembered for its line. Once SQLite has undone the transaction (after a
  // full disk, say) nothing more runs: a statement then would stand alone, outside the pass's all or nothing;
  // it fails for the reason of the one before.
  bool Run(Connection& main, Transaction& transaction, const std::string& statement, bool pauseAfter,
           StoreRun& run) {
    Ran& ran = run.ran.emplace_back(Ran{statement, false, {}, pauseAfter});
    if (transaction.Active()) {
      ran.ok = ExecuteAtomically(main, statement, ran.error);
    } else {
      ran.error = run.ran.size() > 1 ? run.ran[run.ran.size() - 2].error : LastError(main);
    }
    return ran.ok;
  }

  // Whether this scheme has stored the article already (same title and address).
  bool AlreadyStored(Connection& main, const std::string& title, const std::string& url) {
    return Query(main, "select 1 from info where planid=" + idText_ + " and url='" + SqlQuoted(url) +
                           "' and title='" + SqlQuoted(title) + "' limit 1")
               .RowCount() > 0;
  }

  // Spreads the writes out until the pause's end; a stop request ends it early.
  void Pause(std::chrono::steady_clock::time_point end) {
    if (Stopped()) return;
    if (context_.pauseAfterStore) {
      context_.pauseAfterStore();
      return;
    }
    PumpPendingMessages();
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
    WaitPumping(static_cast<std::int32_t>(std::max<std::int64_t>(0, left.count())), 0, context_.stop);
  }

  bool Stopped() const { return context_.stop.stop_requested(); }

  std::string Timestamp() const { return context_.timestamp ? context_.timestamp() : TimestampText(); }

  const int id_;
  const std::string idText_;
  CollectContext& context_;
  SchemeOutcome outcome_;
};

}  // namespace

void CompletedSchemes::MarkComplete(int id) {
  std::lock_guard lock(mutex_);
  ids_.insert(id);
}

void CompletedSchemes::MarkIncomplete(int id) {
  std::lock_guard lock(mutex_);
  ids_.erase(id);
}

bool CompletedSchemes::IsComplete(int id) const {
  std::lock_guard lock(mutex_);
  return ids_.contains(id);
}

std::string RenderDeadlineNote() { return QW_GBK("浏览器渲染到期限时页面仍未静止，已用当时渲染出的内容"); }

bool RendersPage(const SchemeOptions& options) { return OptionOf(options, kRenderOption) == "1"; }

PageRequest PageRequestOf(const SchemeRow& row, const SchemeOptions& options) {
  return {row[kRuleUrl], row[kRuleCookie], row[kRuleUa], row[kRuleCode], RendersPage(options)};
}

namespace {

// The page through the browser. The browser reads the page's bytes in the encoding the page names, or else in
// the scheme's, and hands the document back as UTF-8 whatever the page was: it becomes GBK here for every
// scheme, as a fetched UTF-8 page does.
FetchedPage RenderSchemePage(const PageRequest& request, std::stop_token stop, RenderSession* renderer) {
  std::optional<RenderSession> own;
  if (renderer == nullptr) renderer = &own.emplace(RenderSettings{}, stop);
  RenderJob job;
  job.url = GbkToUtf8(request.url);
  job.ua = GbkToUtf8(request.ua);
  job.cookie = GbkToUtf8(request.cookie);
  job.encoding = request.code == "1" ? "GBK" : "UTF-8";
  const RenderedPage rendered = renderer->Render(std::move(job), stop);

  FetchedPage page;
  page.mergedCookie = request.cookie;
  if (!rendered.failure.empty()) {
    page.failure = QW_GBK("浏览器渲染失败：") + rendered.failure;
    page.fetch.error = page.failure;
    return page;
  }
  // The status of the page's own response, which the health reads as it reads a fetch's.
  page.fetch.status = rendered.status;
  MergeCookies(page.mergedCookie, Utf8ToGbk(rendered.cookies));
  page.text = FlattenLines(Utf8ToGbk(rendered.html));
  page.deadlineHit = rendered.deadlineHit;
  return page;
}

}  // namespace

FetchedPage FetchSchemePage(const PageRequest& request, const FetchLimits& limits, std::stop_token stop,
                            RenderSession* renderer) {
  if (request.render) return RenderSchemePage(request, std::move(stop), renderer);
  FetchedPage page;
  page.mergedCookie = request.cookie;
  page.text = FlattenLines(FetchPageText(request.url, page.mergedCookie, request.ua, request.code, limits,
                                         std::move(stop), &page.fetch));
  return page;
}

SchemeOutcome CollectFetchedPage(int id, const SchemeRow& row, const FetchedPage& page,
                                 CollectContext& context) {
  return Pass(id, context).Judge(row, page);
}

void ReportMissingScheme(int id, CollectContext& context) { Pass(id, context).Missing(); }

SchemeOutcome CollectScheme(int id, CollectContext& context) {
  if (context.stop.stop_requested()) return {};
  const std::optional<SchemeRow> row = context.cache.Row(id);
  if (!row) {
    ReportMissingScheme(id, context);
    return {};
  }
  return CollectFetchedPage(id, *row,
                            FetchSchemePage(PageRequestOf(*row, context.cache.Options(id)),
                                            context.fetchLimits, context.stop, context.renderer),
                            context);
}

bool PassFailed(const SchemeOutcome& outcome) {
  const long status = outcome.fetch.status;
  return !outcome.fetch.error.empty() || (status != 0 && (status < 200 || status > 299)) ||
         outcome.regionEmpty || (outcome.hits == 0 && !outcome.nothingNew) || outcome.unstored > 0;
}

}  // namespace qw
