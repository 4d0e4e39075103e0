// Collecting passes over 200 schemes against a local server, beside 200 bare fetches of the same pages.
//
//   BM_BareFetches        200 FetchPageText calls of the 50 KiB pages (the baseline)
//   BM_PassNothingNew     CollectScheme over the 200 schemes when no page holds anything new
//   BM_PassOneNewEach     the same with one new article per scheme; the counter pause_ratio is the pass time
//                         divided by the 200 x 400 ms pauses it must contain
//   BM_StoreOnMillion/n/p the judge-and-store step of 100 schemes' passes, each storing n new articles, on a
//                         database of 1,000,000 articles (10,000 a scheme), as the first round of a run does
//                         it (each article looked up first); pages fetched before. p 0: pauses skipped, the
//                         counter ms_per_article is a store's whole cost; p 1: 20 schemes with the real
//                         400 ms pauses, ms_per_article is what a store adds to its pause.
// Compare BM_PassNothingNew with BM_BareFetches: the goal is a ratio of at most 1.25. BM_StoreOnMillion: 2 ms
// an article at most.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <string>
#include <vector>

#include "board_pages.h"
#include "extract/collect_scheme.h"
#include "extract/pipeline.h"
#include "fetch/http_fetcher.h"
#include "log/status_log.h"
#include "storage/database.h"
#include "storage/scheme_cache.h"
#include "storage/sql_runner.h"
#include "support/http_test_server.h"
#include "support/starter_schema.h"
#include "support/temp_dir.h"
#include "text/encoding.h"
#include "text/gbk_text.h"

namespace qw {
namespace {

constexpr int kSchemes = 200;
constexpr std::size_t kPageBytes = 50 * 1024;

struct Fixture {
  explicit Fixture(int fresh)
      : server([fresh](const test::ReceivedRequest& request) {
          return test::MakeResponse(200, bench::BoardPage(bench::RequestedBoard(request), fresh, kPageBytes));
        }) {
    OpenDatabase(db, dir / "mavo.sdb", true);
    Execute(db, test::StarterSchema());
    std::string sql = "begin;";
    for (int board = 1; board <= kSchemes; ++board) {
      sql += bench::BoardSchemeInsert(board, server.Url("/board-" + std::to_string(board) + ".html"));
    }
    Execute(db, sql + "commit;");
    RefreshSchemeCache(db, cache);
  }

  test::TempDir dir;
  test::HttpTestServer server;
  Connection db;
  DatabaseBusy busy;
  MemoryStatusLog log;
  SqlRunner sql{db, busy, log};
  SchemeCache cache;
  std::atomic<bool> flag{false};
  CompletedSchemes completed;
};

void BM_BareFetches(benchmark::State& state) {
  Fixture fixture(0);
  for (auto _ : state) {
    for (int board = 1; board <= kSchemes; ++board) {
      std::string cookie;
      benchmark::DoNotOptimize(FetchPageText(fixture.cache.Get(board, kRuleUrl), cookie, "", "1"));
    }
  }
  state.SetBytesProcessed(state.iterations() * kSchemes * static_cast<std::int64_t>(kPageBytes));
}
BENCHMARK(BM_BareFetches)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_PassNothingNew(benchmark::State& state) {
  Fixture fixture(0);
  CollectContext context{fixture.cache, fixture.sql, fixture.log, fixture.flag, fixture.completed};
  for (auto _ : state) {
    for (int board = 1; board <= kSchemes; ++board) CollectScheme(board, context);
  }
  if (fixture.flag) state.SkipWithError("a page held something new");
  state.SetBytesProcessed(state.iterations() * kSchemes * static_cast<std::int64_t>(kPageBytes));
}
BENCHMARK(BM_PassNothingNew)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_PassOneNewEach(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    Fixture fixture(1);
    CollectContext context{fixture.cache, fixture.sql, fixture.log, fixture.flag, fixture.completed};
    state.ResumeTiming();
    const auto start = std::chrono::steady_clock::now();
    for (int board = 1; board <= kSchemes; ++board) CollectScheme(board, context);
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    state.counters["pause_ratio"] = elapsed.count() / (kSchemes * 0.4);
    state.counters["stored"] = ToInteger(Query(fixture.db, "select count(*) from info").Cell(0, 0));
  }
}
BENCHMARK(BM_PassOneNewEach)->Unit(benchmark::kSecond)->Iterations(1);

// A list page of a scheme's board: n new articles (named after the round) above the 40 its scheme has seen.
std::string FreshPage(int board, int round, int fresh) {
  std::string page = "<html><body><ul id=\"list\">";
  for (int i = fresh; i > 0; --i) {
    const std::string id = std::to_string(board * 1000000 + round * 1000 + i);
    page += "<li><a href=\"thread-" + id + "-1-1.html\">" + QW_GBK("新帖") + id + "</a></li>\r\n";
  }
  for (int i = 40; i > 0; --i) {
    page += "<li><a href=\"thread-" + std::to_string(board * 1000 + i) + "-1-1.html\">" + QW_GBK("第") +
            std::to_string(i) + QW_GBK("篇帖子的标题") + "</a></li>\r\n";
  }
  return page + "</ul></body></html>";
}

void BM_StoreOnMillion(benchmark::State& state) {
  const int fresh = static_cast<int>(state.range(0));
  const bool paused = state.range(1) != 0;
  const int storing = paused ? 20 : 100;
  test::TempDir dir;
  Connection db;
  OpenDatabase(db, dir / "mavo.sdb", true);
  Execute(db, test::StarterSchema());
  std::string sql = "begin;";
  for (int board = 1; board <= 100; ++board) {
    sql += bench::BoardSchemeInsert(board, "http://127.0.0.1:9/board-" + std::to_string(board) + ".html");
  }
  Execute(db, sql +
                  "insert into info(planname,planid,title,url,other,addtime,issoucang) "
                  "select 'board',1+x%100,'old '||x,'http://bbs.example/thread-'||x||'-1-1.html','',"
                  "'2026-1-1 0:0 0',0 from (with recursive c(x) as (select 1 union all select x+1 from c "
                  "where x<1000000) select x from c);commit;");
  DatabaseBusy busy;
  MemoryStatusLog log;
  SqlRunner runner{db, busy, log};
  SchemeCache cache;
  RefreshSchemeCache(db, cache);
  std::atomic<bool> flag{false};
  const std::string marker = QW_GBK("第") + "40" + QW_GBK("篇帖子的标题");
  int round = 0;
  double seconds = 0;
  std::int64_t stored = 0;
  for (auto _ : state) {
    state.PauseTiming();
    ++round;
    std::vector<FetchedPage> pages;
    for (int board = 1; board <= storing; ++board) {
      pages.push_back(FetchedPage{FlattenLines(FreshPage(board, round, fresh)), ""});
      cache.Set(board, kRuleArttile, marker);
    }
    // A run's first round: every hit is looked up before it is stored.
    CompletedSchemes completed;
    CollectContext context{cache, runner, log, flag, completed};
    if (!paused) context.pauseAfterStore = [] {};
    log.SetStatusText("");
    state.ResumeTiming();
    const auto start = std::chrono::steady_clock::now();
    for (int board = 1; board <= storing; ++board) {
      stored += static_cast<std::int64_t>(
          CollectFetchedPage(board, *cache.Row(board), pages[static_cast<std::size_t>(board - 1)], context)
              .stored.size());
    }
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  }
  if (stored != static_cast<std::int64_t>(state.iterations()) * storing * fresh)
    state.SkipWithError("not every article was stored");
  if (paused) seconds -= 0.4 * static_cast<double>(stored);
  state.counters["ms_per_article"] = seconds * 1000 / static_cast<double>(std::max<std::int64_t>(stored, 1));
}
BENCHMARK(BM_StoreOnMillion)
    ->Args({1, 0})
    ->Args({20, 0})
    ->Args({1, 1})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

}  // namespace
}  // namespace qw

BENCHMARK_MAIN();
