// The sender against receivers on loopback: every message arrives once and in order through refusals, a
// 429's wait is kept, what a crash left waiting goes out at the next start, an old message is given up with
// one line that names no secret, and a receiver that never answers holds nobody up.
#include "push/push_sender.h"

#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <fstream>
#include <nlohmann/json.hpp>

#include "push/push_channel.h"
#include "push/push_outbox.h"
#include "storage/database_fixture.h"
#include "support/child_program.h"
#include "support/http_test_server.h"
#include "support/waits.h"
#include "text/encoding.h"
#include "text/gbk_text.h"
#include "watch/monitor_lock.h"

namespace qw {
namespace {

using namespace std::chrono_literals;

class PushSenderTest : public test::DatabaseTest {
 protected:
  int AddWebhook(const std::string& url) {
    PushChannel channel{0, "webhook", Utf8ToGbk("手机"), R"({"url":")" + url + R"("})", true, false};
    std::string error;
    EXPECT_TRUE(SavePushChannel(main_, channel, error)) << error;
    EXPECT_TRUE(EnsurePushTables(main_));
    return channel.id;
  }

  // A round that stored these titles: queued with their inserts, then folded.
  void Round(const std::vector<std::string>& titles, bool fold = true) {
    for (const std::string& title : titles) {
      ASSERT_TRUE(ExecuteAtomically(
          main_, "insert into info(planname,planid,title,url,other,addtime,issoucang) values('bbs',1,'" +
                     title + "','http://bbs.example/" + title + "','','',0);" + QueueArticleStatement("")));
    }
    if (fold) {
      ASSERT_GE(FoldQueue(main_, NowMs()), 1);
    }
  }

  static std::int64_t NowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
  }

  SenderOptions Options() {
    SenderOptions options;
    options.database = path_;
    options.delay = [](int) { return 20ms; };
    options.statusLine = [this](const std::string& line) {
      std::lock_guard lock(mutex_);
      lines_.push_back(GbkToUtf8(line));
    };
    return options;
  }

  // The first title of each request's body, in the order they came.
  static std::vector<std::string> FirstTitles(const test::HttpTestServer& server) {
    std::vector<std::string> titles;
    for (const test::ReceivedRequest& r : server.Requests()) {
      const auto body = nlohmann::json::parse(r.raw.substr(r.raw.find("\r\n\r\n") + 4), nullptr, false);
      titles.push_back(body.is_object() ? body["articles"][0]["title"].get<std::string>() : "?");
    }
    return titles;
  }

  int Waiting() { return ToInteger(Query(main_, "select count(*) from push_outbox").Cell(0, 0)); }

  std::mutex mutex_;
  std::vector<std::string> lines_;
};

TEST_F(PushSenderTest, ThroughRefusalsEveryMessageArrivesOnceInOrder) {
  std::atomic<int> requests{0};
  test::HttpTestServer server([&](const test::ReceivedRequest&) {
    // Refuses three requests, then takes everything.
    return ++requests <= 3 ? test::MakeResponse(503, "down") : test::MakeResponse(200, "ok");
  });
  const int channel = AddWebhook(server.Url("/hook"));
  Round({"a"});
  Round({"b"});
  PushSender sender(Options());
  Round({"c"});
  sender.Wake();
  ASSERT_TRUE(test::Eventually([&] { return Waiting() == 0; }, 10s));
  EXPECT_EQ(FirstTitles(server), (std::vector<std::string>{"a", "a", "a", "a", "b", "c"}));
  const ChannelHealth health = ReadChannelHealth(main_, channel);
  EXPECT_EQ(health.failures, 0);
  EXPECT_FALSE(health.lastDelivery.empty());
}

TEST_F(PushSenderTest, A429WaitsAsLongAsItAsks) {
  std::atomic<int> requests{0};
  test::HttpTestServer server([&](const test::ReceivedRequest&) {
    return ++requests == 1 ? test::MakeResponse(429, "slow down", "Retry-After: 120")
                           : test::MakeResponse(200, "ok");
  });
  const int channel = AddWebhook(server.Url("/hook"));
  Round({"a"});
  const std::int64_t start = NowMs();
  PushSender sender(Options());
  ASSERT_TRUE(test::Eventually([&] { return ReadChannelHealth(main_, channel).failures == 1; }));
  const std::vector<OutboxEntry> waiting = WaitingMessages(main_, channel);
  ASSERT_EQ(waiting.size(), 1u);
  EXPECT_GE(waiting[0].nextTry, start + 120'000);
  EXPECT_NE(GbkToUtf8(ReadChannelHealth(main_, channel).lastError).find("HTTP 429"), std::string::npos);
  EXPECT_TRUE(test::NeverWithin([&] { return requests > 1; }, 300ms));
}

TEST_F(PushSenderTest, AStartSendsWhatACrashLeftQueuedOrWaiting) {
  test::HttpTestServer server([](const test::ReceivedRequest&) { return test::MakeResponse(200, "ok"); });
  AddWebhook(server.Url("/hook"));
  Round({"waiting"});
  Round({"queued"}, false);  // stored, but the round never ended
  PushSender sender(Options());
  ASSERT_TRUE(test::Eventually([&] { return server.Requests().size() == 2 && Waiting() == 0; }));
  EXPECT_EQ(FirstTitles(server), (std::vector<std::string>{"waiting", "queued"}));
  EXPECT_TRUE(test::NeverWithin([&] { return server.Requests().size() > 2; }, 200ms));
}

// A row no round of this program knows is another program's: while that program holds the monitor lock its
// round may be under way (it folds the row itself at its end), so the row is read back only once the lock
// is free, as after that program's crash.
TEST_F(PushSenderTest, AnotherProgramsRoundIsReadBackOnlyOnceItsLockIsFree) {
  test::HttpTestServer server([](const test::ReceivedRequest&) { return test::MakeResponse(200, "ok"); });
  AddWebhook(server.Url("/hook"));
  ASSERT_TRUE(ExecuteAtomically(
      main_,
      "insert into info(planname,planid,title,url,other,addtime,issoucang) values('bbs',1,'theirs',"
      "'http://bbs.example/t','','',0);insert into push_rounds(id,first,schemes,watching) "
      "values(9000000000000,last_insert_rowid(),'1','')"));
  const std::filesystem::path lock = MonitorLockPath(path_);
  // The other program: the lock taken, then a wait that says its pid.
  test::ChildProgram other("/usr/bin/flock",
                           {"-n", "-o", lock.string(), "sh", "-c", "echo $$; exec sleep 30 >/dev/null"});
  ASSERT_TRUE(other.WaitForOutput([](const std::string& out) { return out.ends_with("\n"); }, 5s));
  const pid_t waiting = static_cast<pid_t>(std::stol(other.Out()));
  std::ofstream(lock) << other.Pid() << " qw-watch\n";
  PushSender sender(Options());
  EXPECT_TRUE(test::NeverWithin([&] { return !server.Requests().empty(); }, 300ms));
  EXPECT_EQ(Query(main_, "select count(*) from push_rounds").Cell(0, 0), "1");

  ::kill(waiting, SIGKILL);  // gone, as a crash goes, and the lock with it
  ASSERT_TRUE(other.Wait(5s));
  sender.Wake();
  ASSERT_TRUE(test::Eventually([&] { return server.Requests().size() == 1 && Waiting() == 0; }));
  EXPECT_EQ(FirstTitles(server), std::vector<std::string>{"theirs"});
  EXPECT_EQ(Query(main_, "select count(*) from push_rounds").Cell(0, 0), "0");
}

TEST_F(PushSenderTest, AnOldMessageIsGivenUpWithOneLineThatNamesNoSecret) {
  test::HttpTestServer server(
      [](const test::ReceivedRequest&) { return test::MakeResponse(500, "token k-3cr3t-99 refused"); });
  const int channel = AddWebhook(server.Url("/hook/k-3cr3t-99"));
  Round({"a"});
  SenderOptions options = Options();
  options.giveUpAfter = 0ms;
  PushSender sender(std::move(options));
  ASSERT_TRUE(test::Eventually([&] {
    std::lock_guard lock(mutex_);
    return !lines_.empty();
  }));
  EXPECT_EQ(Waiting(), 0);
  std::lock_guard lock(mutex_);
  ASSERT_EQ(lines_.size(), 1u);
  EXPECT_NE(lines_[0].find("推送失败，已放弃："), std::string::npos);
  EXPECT_NE(lines_[0].find("HTTP 500"), std::string::npos);
  EXPECT_EQ(lines_[0].find("k-3cr3t-99"), std::string::npos) << lines_[0];
  const ChannelHealth health = ReadChannelHealth(main_, channel);
  EXPECT_NE(GbkToUtf8(health.lastError).find("推送失败，已放弃："), std::string::npos);
  EXPECT_EQ(health.lastError.find("k-3cr3t-99"), std::string::npos);
}

TEST_F(PushSenderTest, AReceiverThatNeverAnswersHoldsNobodyUp) {
  test::HttpTestServer server(test::HttpTestServer::NeverAnswer());
  AddWebhook(server.Url("/hook"));
  Round({"a"});
  auto sender = std::make_unique<PushSender>(Options());
  ASSERT_TRUE(test::Eventually([&] { return server.Requests().size() == 1; }));
  // A wake and the next round's fold go through while the transfer hangs; ending the sender ends it.
  const auto start = std::chrono::steady_clock::now();
  sender->Wake();
  Round({"b"});
  sender.reset();
  EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);
  EXPECT_EQ(Waiting(), 2);
}

// A service that hangs for its whole time limit holds up its own channel only: the others' messages arrive
// meanwhile, each channel's in order, while the hanging one keeps its message.
TEST_F(PushSenderTest, AServiceThatHangsHoldsUpOnlyItsOwnChannel) {
  test::HttpTestServer hanging(test::HttpTestServer::NeverAnswer());
  test::HttpTestServer first([](const test::ReceivedRequest&) { return test::MakeResponse(200, "ok"); });
  test::HttpTestServer second([](const test::ReceivedRequest&) { return test::MakeResponse(200, "ok"); });
  const int stuck = AddWebhook(hanging.Url("/hook"));
  AddWebhook(first.Url("/hook"));
  AddWebhook(second.Url("/hook"));
  Round({"a"});
  Round({"b"});
  PushSender sender(Options());
  ASSERT_TRUE(test::Eventually([&] { return Waiting() == 2; }, 10s));
  EXPECT_EQ(FirstTitles(first), (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(FirstTitles(second), (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(hanging.Requests().size(), 1u);
  EXPECT_EQ(WaitingMessages(main_, stuck).size(), 2u);
}

}  // namespace
}  // namespace qw
