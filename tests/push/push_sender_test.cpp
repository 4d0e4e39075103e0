// The sender against receivers on loopback: every message arrives once and in order through refusals and
// beside a second sender on the same database, a 429's wait is kept, a refusal for good is given up at once,
// what a crash left waiting goes out at the next start, an old message is given up with one line that names
// no secret, a delivered message is never sent again, a stop gives a transfer its grace, and a receiver that
// never answers holds nobody up.
#include "push/push_sender.h"

#include <gtest/gtest.h>

#include <atomic>
#include <nlohmann/json.hpp>

#include "push/push_channel.h"
#include "push/push_lock.h"
#include "push/push_outbox.h"
#include "push/stored_round.h"
#include "storage/database_fixture.h"
#include "support/child_program.h"
#include "support/http_test_server.h"
#include "support/waits.h"
#include "text/encoding.h"
#include "text/gbk_text.h"

namespace qw {
namespace {

using namespace std::chrono_literals;

class PushSenderTest : public test::DatabaseTest {
 protected:
  int AddWebhook(const std::string& url) { return AddChannel("webhook", "手机", url); }

  int AddChannel(const std::string& kind, const std::string& name, const std::string& url) {
    PushChannel channel{0, kind, Utf8ToGbk(name), MakeConfig({{"url", url}}), true, false};
    std::string error;
    EXPECT_TRUE(SavePushChannel(main_, channel, error)) << error;
    EXPECT_TRUE(EnsurePushTables(main_));
    return channel.id;
  }

  // A round that stored these titles, made messages by a fold (a sender's, when one ran first); without
  // fold, one a crash ended.
  void Round(const std::vector<std::string>& titles, bool fold = true) {
    std::vector<test::RoundArticle> articles;
    for (const std::string& title : titles) articles.push_back({title, ""});
    test::StoreRound(main_, articles, !fold);
    if (fold) {
      ASSERT_GE(FoldRounds(main_, NowMs(), [] { return true; }), 0);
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
    options.stopGrace = 300ms;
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

  std::vector<std::string> Lines() {
    std::lock_guard lock(mutex_);
    return lines_;
  }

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
  // The health is written right after the last removal.
  ASSERT_TRUE(test::Eventually(
      [&] { return Waiting() == 0 && !ReadChannelHealth(main_, channel).lastDelivery.empty(); }, 10s));
  EXPECT_EQ(FirstTitles(server), (std::vector<std::string>{"a", "a", "a", "a", "b", "c"}));
  EXPECT_EQ(ReadChannelHealth(main_, channel).failures, 0);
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

TEST_F(PushSenderTest, AStartSendsWhatACrashLeftInARoundOrWaiting) {
  test::HttpTestServer server([](const test::ReceivedRequest&) { return test::MakeResponse(200, "ok"); });
  AddWebhook(server.Url("/hook"));
  Round({"waiting"});
  Round({"stored"}, false);  // stored, but the round never ended
  PushSender sender(Options());
  ASSERT_TRUE(test::Eventually([&] { return server.Requests().size() == 2 && Waiting() == 0; }));
  EXPECT_EQ(FirstTitles(server), (std::vector<std::string>{"waiting", "stored"}));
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
  // The other program: a monitor that holds the lock, its pid written in the lock file.
  test::ChildProgram other(QW_HOLD_LOCK_BIN, {path_.string()});
  ASSERT_TRUE(other.WaitForOutput([](const std::string& out) { return out == "held\n"; }, 5s)) << other.Err();
  PushSender sender(Options());
  EXPECT_TRUE(test::NeverWithin([&] { return !server.Requests().empty(); }, 300ms));
  EXPECT_EQ(Query(main_, "select count(*) from push_rounds").Cell(0, 0), "1");

  other.Kill();  // gone, as a crash goes, and the lock with it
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

// The window's sender and qw-watch's on one database: only one delivers, so a message that needs a second
// try is not sent by the other meanwhile, and every message arrives once, in order.
TEST_F(PushSenderTest, TwoSendersOnOneDatabaseSendEveryMessageOnceInOrder) {
  std::atomic<int> requests{0};
  test::HttpTestServer server([&](const test::ReceivedRequest&) {
    return ++requests == 1 ? test::MakeResponse(503, "busy") : test::MakeResponse(200, "ok");
  });
  AddWebhook(server.Url("/hook"));
  PushSender window(Options());
  PushSender watch(Options());
  for (const char* title : {"a", "b", "c", "d"}) {
    Round({title});
    window.Wake();
    watch.Wake();
  }
  ASSERT_TRUE(test::Eventually([&] { return Waiting() == 0; }, 10s));
  EXPECT_TRUE(test::NeverWithin([&] { return requests > 5; }, 300ms));
  EXPECT_EQ(FirstTitles(server), (std::vector<std::string>{"a", "a", "b", "c", "d"}));
  EXPECT_NE(window.Delivers(), watch.Delivers());
}

// A message the service took is never sent again, even while the database refuses its removal: it is
// remembered, its removal written as soon as the database takes it, and the channel's next one waits for
// that.
TEST_F(PushSenderTest, ADeliveredMessageIsNeverSentAgainWhileItsRemovalIsRefused) {
  test::HttpTestServer server([](const test::ReceivedRequest&) { return test::MakeResponse(200, "ok"); });
  AddWebhook(server.Url("/hook"));
  Round({"a"});
  Round({"b"});
  ASSERT_TRUE(Execute(
      main_, "create trigger refuse before delete on push_outbox begin select raise(abort,'locked'); end"));
  PushSender sender(Options());
  ASSERT_TRUE(test::Eventually([&] { return server.Requests().size() == 1; }));
  for (int look = 0; look < 5; ++look) {
    sender.Wake();
    std::this_thread::sleep_for(50ms);
  }
  EXPECT_EQ(server.Requests().size(), 1u);
  ASSERT_TRUE(Execute(main_, "drop trigger refuse"));
  sender.Wake();
  ASSERT_TRUE(test::Eventually([&] { return Waiting() == 0; }));
  EXPECT_EQ(FirstTitles(server), (std::vector<std::string>{"a", "b"}));
}

// A refusal that will never succeed (a 4xx other than 408 and 429, or a code the service documents as final)
// is given up at once with the service's answer, and the channel's next message goes.
TEST_F(PushSenderTest, ARefusalForGoodIsGivenUpAtOnce) {
  std::atomic<int> requests{0};
  test::HttpTestServer server([&](const test::ReceivedRequest&) {
    return ++requests == 1
               ? test::MakeResponse(200, R"({"errcode":310000,"errmsg":"keywords not in content"})")
               : test::MakeResponse(200, R"({"errcode":0,"errmsg":"ok"})");
  });
  AddChannel("dingtalk", "钉钉", server.Url("/robot/send?access_token=t0k"));
  Round({"a"});
  Round({"b"});
  SenderOptions options = Options();
  // A clock a thousand times as fast, past 钉钉's pace between the two.
  options.nowMs = [start = NowMs(), real = std::chrono::steady_clock::now()] {
    return start + 1000 * std::chrono::duration_cast<std::chrono::milliseconds>(
                              std::chrono::steady_clock::now() - real)
                              .count();
  };
  PushSender sender(std::move(options));
  ASSERT_TRUE(test::Eventually([&] { return Waiting() == 0; }, 10s));
  EXPECT_EQ(requests.load(), 2);
  const std::vector<std::string> lines = Lines();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find("推送失败，已放弃：钉钉 HTTP 200 {\"errcode\":310000"), std::string::npos)
      << lines[0];
  EXPECT_EQ(lines[0].find("t0k"), std::string::npos);
}

// A stop lets a transfer under way finish within its grace, and records it; one cut off after the grace
// counts as an attempt, so that the next start does not send it again at once, and again at every start.
TEST_F(PushSenderTest, AStopGivesATransferItsGraceAndCountsOneCutOffAsAnAttempt) {
  test::HttpTestServer slow([](const test::ReceivedRequest&, test::ResponseStream& stream) {
    if (stream.HoldFor(500ms)) stream.Send(test::MakeResponse(200, "ok"));
  });
  const int channel = AddWebhook(slow.Url("/hook"));
  Round({"a"});
  {
    SenderOptions options = Options();
    options.stopGrace = 3s;
    PushSender sender(std::move(options));
    ASSERT_TRUE(test::Eventually([&] { return slow.Requests().size() == 1; }));
  }
  EXPECT_EQ(Waiting(), 0);
  EXPECT_FALSE(ReadChannelHealth(main_, channel).lastDelivery.empty());

  test::HttpTestServer never(test::HttpTestServer::NeverAnswer());
  const int stuck = AddWebhook(never.Url("/hook"));
  ASSERT_TRUE(Execute(main_, "update push_channels set enabled=0 where id=" + std::to_string(channel)));
  Round({"b"});
  const std::int64_t before = NowMs();
  {
    PushSender sender(Options());
    ASSERT_TRUE(test::Eventually([&] { return never.Requests().size() == 1; }));
  }
  const std::vector<OutboxEntry> left = WaitingMessages(main_, stuck);
  ASSERT_EQ(left.size(), 1u);
  EXPECT_EQ(left[0].attempts, 1);
  EXPECT_GT(left[0].nextTry, before);
  EXPECT_EQ(ReadChannelHealth(main_, stuck).failures, 1);
}

// Nothing is folded into the message being sent: the fold at the limit goes into the next one, and every
// article arrives.
TEST_F(PushSenderTest, AtTheLimitNothingIsFoldedIntoTheMessageInFlight) {
  std::atomic<bool> release{false};
  std::mutex mutex;
  int articles = 0;
  test::HttpTestServer server([&](const test::ReceivedRequest& request, test::ResponseStream& stream) {
    while (!release.load()) {
      if (!stream.HoldFor(10ms)) return;
    }
    const auto body = nlohmann::json::parse(request.raw.substr(request.raw.find("\r\n\r\n") + 4));
    {
      std::lock_guard lock(mutex);
      articles += static_cast<int>(body["articles"].size()) + body["more"].get<int>();
    }
    stream.Send(test::MakeResponse(200, "ok"));
  });
  AddWebhook(server.Url("/hook"));
  SenderOptions options = Options();
  options.outboxLimit = 2;
  PushSender sender(std::move(options));
  Round({"a"});
  sender.Wake();
  ASSERT_TRUE(test::Eventually([&] { return server.Requests().size() == 1; }));
  // Past the limit while "a" is under way.
  Round({"b"});
  Round({"c"});
  sender.Wake();
  ASSERT_TRUE(test::Eventually([&] { return Waiting() == 2; }));
  release = true;
  ASSERT_TRUE(test::Eventually([&] { return Waiting() == 0; }));
  std::lock_guard lock(mutex);
  EXPECT_EQ(articles, 3);
}

// A switched-off channel's messages are given up once they are too old, with one line naming how many; and a
// retry time far ahead (a clock stepped back) holds a message an hour at most.
TEST_F(PushSenderTest, OldMessagesOfAChannelSwitchedOffGoAndRetryTimesStayWithinAnHour) {
  test::HttpTestServer server([](const test::ReceivedRequest&) { return test::MakeResponse(200, "ok"); });
  std::atomic<std::int64_t> now{NowMs()};
  const int off = AddWebhook(server.Url("/off"));
  Round({"old"});
  Round({"older"});
  ASSERT_TRUE(Execute(main_, "update push_channels set enabled=0 where id=" + std::to_string(off)));
  const int on = AddWebhook(server.Url("/on"));
  Round({"ahead"});
  ASSERT_TRUE(Execute(main_, "update push_outbox set next_try=" + std::to_string(now + 10LL * 86'400'000) +
                                 " where channel=" + std::to_string(on)));
  SenderOptions options = Options();
  options.nowMs = [&] { return now.load(); };
  PushSender sender(std::move(options));
  EXPECT_TRUE(test::NeverWithin([&] { return !server.Requests().empty() || Waiting() < 3; }, 300ms));

  now += 3'600'000 + 1;
  sender.Wake();
  ASSERT_TRUE(test::Eventually([&] { return server.Requests().size() == 1; }));
  EXPECT_EQ(WaitingMessages(main_, off).size(), 2u);
  now += 24LL * 3'600'000;
  sender.Wake();
  // The line comes once the messages are gone (and "ahead" leaves once its answer is settled).
  ASSERT_TRUE(test::Eventually([&] { return !Lines().empty() && Waiting() == 0; }));
  const std::vector<std::string> lines = Lines();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find("推送失败，已放弃：手机 停用期间有 2 条消息超过 24 小时未能发送"),
            std::string::npos)
      << lines[0];
  EXPECT_EQ(server.Requests().size(), 1u);
}

// A service's documented rate holds for a backlog: 钉钉 takes 20 messages a minute.
TEST_F(PushSenderTest, ABacklogIsPacedAsTheServiceAsks) {
  test::HttpTestServer server(
      [](const test::ReceivedRequest&) { return test::MakeResponse(200, R"({"errcode":0})"); });
  AddChannel("dingtalk", "钉钉", server.Url("/robot/send?access_token=t"));
  Round({"a"});
  Round({"b"});
  std::atomic<std::int64_t> now{NowMs()};
  SenderOptions options = Options();
  options.nowMs = [&] { return now.load(); };
  PushSender sender(std::move(options));
  ASSERT_TRUE(test::Eventually([&] { return server.Requests().size() == 1; }));
  EXPECT_TRUE(test::NeverWithin([&] { return server.Requests().size() > 1; }, 300ms));
  now += 3000;
  sender.Wake();
  ASSERT_TRUE(test::Eventually([&] { return server.Requests().size() == 2; }));
}

// qw-watch --once waits for its round's push: the sender settles once the message is made and tried.
TEST_F(PushSenderTest, SettlingWaitsUntilEveryDueMessageWasTried) {
  test::HttpTestServer slow([](const test::ReceivedRequest&, test::ResponseStream& stream) {
    if (stream.HoldFor(400ms)) stream.Send(test::MakeResponse(200, "ok"));
  });
  AddWebhook(slow.Url("/hook"));
  PushSender sender(Options());
  ASSERT_TRUE(sender.WaitSettled(sender.AskToSettle(), 5s));
  test::StoreRound(main_, {{"a", ""}});
  const std::uint64_t ticket = sender.AskToSettle();
  ASSERT_TRUE(sender.WaitSettled(ticket, 5s));
  EXPECT_EQ(slow.Requests().size(), 1u);
  EXPECT_EQ(Waiting(), 0);
}

}  // namespace
}  // namespace qw
