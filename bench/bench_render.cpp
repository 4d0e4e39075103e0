// Schemes fetched through the browser: a local board whose 40-article list its shell builds from a JSON
// request 300 ms after it has loaded, rendered by the real helper and collected, beside the same list in a
// plain page fetched and collected, in the same run. Every case stores the 40 articles anew.
//
//   BM_FetchedList       the list in the page itself, fetched (the baseline)
//   BM_RenderCold        the script-built list through a renderer started for it (goal: at most 2 s)
//   BM_RenderWarm        the same through a renderer kept warm (goal: at most 0.8 s per page); the page's own
//                        300 ms and the 500 ms of quiet that settle it are 0.8 s of it already
//   BM_RenderRound/10    a monitoring pass over 10 such schemes on 10 boards, the renderer started and ended
//                        by the pass, two pages at once; per_page_s is the pass time over 10. Sampled while
//                        it runs: the engine's processes and their memory (anonymous resident, and PSS summed
//                        over them); after it: the engine processes left (goal: 0)
//   BM_ProgramBetweenRounds/rendered, /fetched
//                        the program's own PSS after 20 more passes than a first one, over 10 schemes
//                        rendered, or fetched as plain pages (goal: unchanged by rendering)
//   BM_RenderDocument/MiB
//                        a plain page of that many MiB rendered by a fresh helper under the program's memory
//                        ceiling (goal: 32 MiB rendered; the helper's peak, VmHWM, at most 2.5 times the
//                        document above the peak of a helper that rendered a small page, its base)
//
// With QW_OTHER_RENDER_BIN naming another build's helper, BM_RenderWarm and BM_RenderDocument run with it
// too (label "other"), beside this build's ("this"), in the same run.

#include <benchmark/benchmark.h>
#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "extract/collect_scheme.h"
#include "log/status_log.h"
#include "monitor/monitor_worker.h"
#include "monitor/scheme_locks.h"
#include "monitor/stoppable_log.h"
#include "render/render_session.h"
#include "render/renderer_process.h"
#include "storage/database.h"
#include "storage/database_busy.h"
#include "storage/scheme_cache.h"
#include "storage/sql_runner.h"
#include "support/http_test_server.h"
#include "support/processes.h"
#include "support/script_board_server.h"
#include "support/starter_schema.h"
#include "support/temp_dir.h"
#include "text/encoding.h"
#include "text/gbk_text.h"

namespace qw {
namespace {

using Clock = std::chrono::steady_clock;
constexpr int kBoards = 10;
constexpr char kHelperName[] = "quillwatch-render";

// This build's helper (0), or the one QW_OTHER_RENDER_BIN names (1).
std::string HelperOf(benchmark::State& state, int which) {
  state.SetLabel(which == 0 ? "this" : "other");
  const char* other = std::getenv("QW_OTHER_RENDER_BIN");
  return which == 0 ? QW_RENDER_BIN : (other == nullptr ? "" : other);
}

// Each benchmark of the helper with this build's, and with the other build's when one is named.
void BothHelpers(benchmark::internal::Benchmark* benchmark, const std::vector<std::int64_t>& before = {}) {
  for (int which : {0, 1}) {
    if (which == 1 && std::getenv("QW_OTHER_RENDER_BIN") == nullptr) continue;
    std::vector<std::int64_t> args = before;
    args.push_back(which);
    benchmark->Args(args);
  }
}

double Seconds(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

struct Program {
  explicit Program(test::ScriptBoard kind, bool render) {
    std::vector<test::BoardArticle> articles;
    for (int id = 40; id >= 1; --id)
      articles.push_back({id, QW_GBK("第") + std::to_string(id) + QW_GBK("篇帖子")});
    OpenDatabase(db, dir / "mavo.sdb", true);
    std::string sql = test::StarterSchema();
    for (int board = 1; board <= kBoards; ++board) {
      boards.SetKind(board, kind);
      boards.SetArticles(board, articles);
      sql += boards.SchemeInsert(board, "board", board, render);
    }
    boards.KeepRequests(false);
    Execute(db, sql);
    RefreshSchemeCache(db, cache);
    settings.helperPath = QW_RENDER_BIN;
  }

  // Every article is new again.
  void Forget() {
    Execute(db, "delete from info; update rule set lastid=0");
    RefreshSchemeCache(db, cache);
  }

  int Stored() { return ToInteger(Query(db, "select count(*) from info").Cell(0, 0)); }

  // Scheme 1 collected as a serial pass collects it.
  void Collect(RenderSession* renderer) {
    SqlRunner sql(db, busy, memory);
    CollectContext context{cache, sql, memory, flag, completed};
    context.pauseAfterStore = [] {};
    context.renderer = renderer;
    CollectScheme(1, context);
  }

  // A monitoring pass over every board.
  void Pass() {
    std::stop_source stop;
    StoppableLog log(memory, stop);
    MonitorContext context{cache, db, busy, log, flag, locks, completed};
    context.pauseAfterStore = [] {};
    context.render = settings;
    std::vector<int> queue;
    for (int board = 1; board <= kBoards; ++board) queue.push_back(board);
    RunMonitorWorker(kPassAll, queue, 0, context, stop.get_token());
    memory.SetStatusText("");
  }

  test::ScriptBoardServer boards;
  test::TempDir dir;
  Connection db;
  DatabaseBusy busy;
  MemoryStatusLog memory;
  SchemeCache cache;
  SchemeLocks locks;
  std::atomic<bool> flag{false};
  CompletedSchemes completed;
  RenderSettings settings;
};

void Check(benchmark::State& state, Program& program, int expected) {
  if (program.Stored() != expected) {
    state.SkipWithError(("stored " + std::to_string(program.Stored()) + ", not " + std::to_string(expected) +
                         ": " + GbkToUtf8(program.memory.Text().substr(0, 400)))
                            .c_str());
  }
}

void BM_FetchedList(benchmark::State& state) {
  Program program(test::ScriptBoard::kStaticList, false);
  for (auto _ : state) {
    state.PauseTiming();
    program.Forget();
    state.ResumeTiming();
    program.Collect(nullptr);
  }
  Check(state, program, 40);
}
BENCHMARK(BM_FetchedList)->Unit(benchmark::kMillisecond)->MinTime(1.0);

void BM_RenderCold(benchmark::State& state) {
  Program program(test::ScriptBoard::kJsonList, true);
  for (auto _ : state) {
    state.PauseTiming();
    program.Forget();
    RenderSession renderer(program.settings);
    state.ResumeTiming();
    program.Collect(&renderer);
    state.PauseTiming();
    renderer.End();
    state.ResumeTiming();
  }
  Check(state, program, 40);
}
BENCHMARK(BM_RenderCold)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_RenderWarm(benchmark::State& state) {
  Program program(test::ScriptBoard::kJsonList, true);
  program.settings.helperPath = HelperOf(state, static_cast<int>(state.range(0)));
  RenderSession renderer(program.settings);
  program.Collect(&renderer);
  for (auto _ : state) {
    state.PauseTiming();
    program.Forget();
    state.ResumeTiming();
    program.Collect(&renderer);
  }
  Check(state, program, 40);
  state.counters["helpers_started"] = renderer.Counts().helpersStarted;
}
BENCHMARK(BM_RenderWarm)->Apply([](auto* benchmark) {
                          BothHelpers(benchmark);
                        }) -> Unit(benchmark::kMillisecond) -> Iterations(10);

void BM_RenderRound(benchmark::State& state) {
  Program program(test::ScriptBoard::kJsonList, true);
  int peakProcesses = 0;
  std::size_t peakMemory = 0;
  std::size_t peakPss = 0;
  int left = 0;
  for (auto _ : state) {
    state.PauseTiming();
    program.Forget();
    std::atomic<bool> done{false};
    std::thread sampler([&] {
      while (!done.load()) {
        for (pid_t helper : test::ChildrenNamed(kHelperName)) {
          const GroupUsage usage = ProcessGroupUsage(helper);
          peakProcesses = std::max(peakProcesses, usage.processes);
          peakMemory = std::max(peakMemory, usage.memory);
          peakPss = std::max(peakPss, test::GroupProportionalSetSize(helper));
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
      }
    });
    state.ResumeTiming();
    const auto start = Clock::now();
    program.Pass();
    state.counters["per_page_s"] = Seconds(start) / kBoards;
    state.PauseTiming();
    done.store(true);
    sampler.join();
    left = std::max(left, static_cast<int>(test::ChildrenNamed(kHelperName).size()));
    state.ResumeTiming();
  }
  Check(state, program, 40 * kBoards);
  state.counters["engine_processes_peak"] = peakProcesses;
  state.counters["engine_anon_MiB_peak"] = static_cast<double>(peakMemory) / (1 << 20);
  state.counters["engine_PSS_MiB_peak"] = static_cast<double>(peakPss) / (1 << 20);
  state.counters["helpers_left_after"] = left;
}
BENCHMARK(BM_RenderRound)->Arg(kBoards)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_ProgramBetweenRounds(benchmark::State& state) {
  const bool render = state.range(0) == 1;
  state.SetLabel(render ? "rendered" : "fetched");
  Program program(render ? test::ScriptBoard::kJsonList : test::ScriptBoard::kStaticList, render);
  for (auto _ : state) {
    program.Forget();
    program.Pass();
    ::malloc_trim(0);
    const std::size_t first = test::ProportionalSetSize(::getpid());
    for (int round = 0; round < 20; ++round) {
      program.Forget();
      program.Pass();
    }
    ::malloc_trim(0);
    const std::size_t last = test::ProportionalSetSize(::getpid());
    state.counters["program_PSS_MiB"] = static_cast<double>(last) / (1 << 20);
    state.counters["PSS_growth_KiB"] = (static_cast<double>(last) - static_cast<double>(first)) / 1024;
    state.counters["engine_processes_after"] = static_cast<double>(test::ChildrenNamed(kHelperName).size());
  }
  Check(state, program, 40 * kBoards);
}
BENCHMARK(BM_ProgramBetweenRounds)->Arg(1)->Arg(0)->Unit(benchmark::kSecond)->Iterations(1);

// The peak resident memory of a process, in bytes.
std::size_t HighWaterMark(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(status, line);) {
    std::size_t kib = 0;
    if (std::sscanf(line.c_str(), "VmHWM: %zu kB", &kib) == 1) return kib << 10;
  }
  return 0;
}

// A board of that many bytes as pages built by scripts send it: a list of 100 articles, and the data its
// scripts build from (here never run) making up the rest.
std::string LargeBoard(std::size_t bytes) {
  std::string page = "<html><head><meta charset=\"utf-8\"><title>大版块</title></head><body><ul>\n";
  for (int id = 1; id <= 100; ++id) {
    const std::string number = std::to_string(id);
    page += "<li><a href=\"thread-" + number + "-1-1.html\">第" + number + "篇帖子</a></li>\n";
  }
  page += "</ul><script type=\"application/json\">[";
  for (int id = 1; page.size() < bytes; ++id) {
    page += "{\"id\":" + std::to_string(id) + ",\"title\":\"版块里一个相当长的标题，用来撑满这一行\"},\n";
  }
  return page + "{}]</script></body></html>";
}

// The helper's peak for a page of this many MiB, beside its peak for a small page.
void BM_RenderDocument(benchmark::State& state) {
  const std::size_t bytes = static_cast<std::size_t>(state.range(0)) << 20;
  RenderSettings settings;
  settings.helperPath = HelperOf(state, static_cast<int>(state.range(1)));
  const std::string large = LargeBoard(bytes);
  test::HttpTestServer site([&](const test::ReceivedRequest& request) {
    const bool small = request.raw.starts_with("GET /small ");
    return test::MakeResponse(200, small ? LargeBoard(4096) : large,
                              "Content-Type: text/html; charset=utf-8\r\n");
  });
  // The helper's peak, and whether the page came back whole, as the helper holds it while still running.
  auto render = [&](const std::string& path, std::size_t& peak, RenderSession::Figures& figures) {
    RenderSession session(settings);
    RenderJob job;
    job.url = site.Url(path);
    const RenderedPage page = session.Render(job, {});
    const std::vector<pid_t> helpers = test::ChildrenNamed(kHelperName);
    peak = helpers.empty() ? 0 : HighWaterMark(helpers[0]);
    figures = session.Counts();
    return page;
  };
  std::size_t base = 0;
  std::size_t peak = 0;
  RenderSession::Figures figures;
  bool whole = false;
  std::string failure;
  for (auto _ : state) {
    RenderSession::Figures ignored;
    render("/small", base, ignored);
    const RenderedPage page = render("/large", peak, figures);
    failure = GbkToUtf8(page.failure);
    whole = failure.empty() && page.html.size() >= bytes &&
            page.html.find("第1篇帖子") != std::string::npos && page.html.find("</ul>") != std::string::npos;
  }
  const double document = static_cast<double>(large.size()) / (1 << 20);
  state.counters["document_MiB"] = document;
  state.counters["rendered_whole"] = whole ? 1 : 0;
  state.counters["helper_base_MiB"] = static_cast<double>(base) / (1 << 20);
  state.counters["helper_peak_MiB"] = static_cast<double>(peak) / (1 << 20);
  state.counters["peak_over_base_per_document"] =
      (static_cast<double>(peak) - static_cast<double>(base)) / (1 << 20) / document;
  state.counters["group_anon_peak_MiB"] = static_cast<double>(figures.peakMemory) / (1 << 20);
  // The figures of a page that failed tell how far it got: the run is kept, its label says why.
  if (!whole) state.SetLabel((state.range(1) == 0 ? "this" : "other") + std::string(", failed: ") + failure);
}
BENCHMARK(BM_RenderDocument)
    ->Apply([](auto* benchmark) {
      for (std::int64_t mebibytes : {10, 20, 32}) BothHelpers(benchmark, {mebibytes});
    }) -> Unit(benchmark::kMillisecond) -> Iterations(1);

}  // namespace
}  // namespace qw

BENCHMARK_MAIN();
