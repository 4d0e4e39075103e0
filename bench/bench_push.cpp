// Pushing: how soon a round's message reaches a local receiver, and what queueing and folding add to a
// monitoring pass, beside the same pass without channels in the same run.
//
//   BM_Delivery          from the end of a round (handing its articles over, then the wake) to the receiver
//                        holding the message: the sender's fold and the send (goal: at most 300 ms)
//   BM_Pass/channels:0   a pass over 20 schemes storing 5 new articles each, no channel
//   BM_Pass/channels:3   the same with three channels on: the round's row and its articles kept for the
//                        sender, whose fold is not part of it (goal: within 1.02 times channels:0)
// Times are those of one round.

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "extract/collect_scheme.h"
#include "log/status_log.h"
#include "monitor/monitor_worker.h"
#include "monitor/scheme_locks.h"
#include "monitor/stoppable_log.h"
#include "push/push_channel.h"
#include "push/push_gate.h"
#include "push/push_outbox.h"
#include "push/push_sender.h"
#include "storage/database.h"
#include "storage/database_busy.h"
#include "storage/scheme_cache.h"
#include "support/board_server.h"
#include "support/http_test_server.h"
#include "support/starter_schema.h"
#include "support/temp_dir.h"

namespace qw {
namespace {

using Clock = std::chrono::steady_clock;

void AddChannel(Connection& db, const std::string& url) {
  PushChannel channel{0, "webhook", "bench", MakeConfig({{"url", url}}), true, false};
  std::string error;
  SavePushChannel(db, channel, error);
}

void BM_Delivery(benchmark::State& state) {
  std::atomic<int> received{0};
  test::HttpTestServer receiver([&](const test::ReceivedRequest&) {
    ++received;
    return test::MakeResponse(200, "ok");
  });
  receiver.KeepRequests(false);
  test::TempDir dir;
  Connection db;
  OpenDatabase(db, dir / "mavo.sdb", true);
  Execute(db, test::StarterSchema());
  AddChannel(db, receiver.Url("/hook"));
  EnsurePushChannels(db);
  EnsurePushTables(db);
  PushSender sender({dir / "mavo.sdb"});
  int title = 0;
  for (auto _ : state) {
    PushRound round = BeginPushRound(PushRoundsReady(db).value_or(0), {1}, {});
    std::string name = "t";
    name += std::to_string(++title);
    ExecuteAtomically(
        db, "insert into info(planname,planid,title,url,other,addtime,issoucang) values('b',1,'" + name +
                "','http://b/','','',0);" + PushRoundStatement(round));
    round.written = true;
    round.alerted.Add("b", name, "http://b/", "");
    const int before = received.load();
    const auto start = Clock::now();
    FinishPushRound(std::move(round));
    sender.Wake();
    while (received.load() == before) std::this_thread::sleep_for(std::chrono::microseconds(200));
    state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
  }
}
BENCHMARK(BM_Delivery)->Iterations(50)->UseManualTime()->Unit(benchmark::kMillisecond);

constexpr int kSchemes = 20;
constexpr int kNewPerRound = 5;

void BM_Pass(benchmark::State& state) {
  const int channels = static_cast<int>(state.range(0));
  // A host of its own per scheme (127.0.0.2 on), so that no site's spacing of requests sets the pace.
  std::vector<std::unique_ptr<test::BoardServer>> boards;
  for (int id = 1; id <= kSchemes; ++id) {
    boards.push_back(
        std::make_unique<test::BoardServer>(test::ServerOptions{"127.0.0." + std::to_string(id + 1)}));
  }
  test::TempDir dir;
  Connection db;
  OpenDatabase(db, dir / "mavo.sdb", true);
  std::string schemes;
  for (int id = 1; id <= kSchemes; ++id)
    schemes += boards[id - 1]->SchemeInsert(id, 1, "board", id, kRisingId, true);
  Execute(db, test::StarterSchema() + "begin;" + schemes + "commit;");
  // The receivers are never reached: the sender is not running, only the rounds' own work is measured. Both
  // databases have pushed before, so that they differ only in the channels switched on: the tables are made
  // once in a database's life, not per round.
  for (int c = 0; c < channels; ++c) AddChannel(db, "http://127.0.0.1:9/");
  EnsurePushChannels(db);
  EnsurePushTables(db);
  SchemeCache cache;
  RefreshSchemeCache(db, cache);
  DatabaseBusy busy;
  SchemeLocks locks;
  CompletedSchemes completed;
  std::atomic<bool> flag{false};
  std::vector<int> queue;
  for (int id = 1; id <= kSchemes; ++id) queue.push_back(id);
  int next = 0;
  // As the front ends keep it, from pass to pass.
  PushGate gate;
  for (auto _ : state) {
    for (int id = 1; id <= kSchemes; ++id) {
      std::vector<test::BoardArticle> articles;
      for (int a = kNewPerRound; a >= 1; --a)
        articles.push_back({next + a, "title " + std::to_string(next + a)});
      boards[id - 1]->SetArticles(id, articles);
    }
    next += kNewPerRound;
    MemoryStatusLog memory;
    std::stop_source stop;
    StoppableLog log(memory, stop);
    MonitorContext context{cache, db, busy, log, flag, locks, completed};
    context.pauseAfterStore = [] {};
    if (channels > 0) context.pushWake = [] {};
    context.pushGate = &gate;
    const auto start = Clock::now();
    RunMonitorWorker(kPassAll, queue, 0, context, stop.get_token());
    state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
  }
}
BENCHMARK(BM_Pass)
    ->ArgName("channels")
    ->Arg(0)
    ->Arg(3)
    ->Iterations(30)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace qw

BENCHMARK_MAIN();
