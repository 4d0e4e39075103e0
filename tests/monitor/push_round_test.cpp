// Rounds that push: the pass's end hands the articles the alert names to the sender's fold, which makes
// one message per channel that is on; until then the round's row keeps them. A round that ends early (a
// crash, a stop) is read back from its row by the next fold with the same articles; a row of another
// program's round is read back only once no other program can be pushing.

#include <gtest/gtest.h>

#include <atomic>

#include "monitor/monitor_worker.h"
#include "push/push_channel.h"
#include "push/push_gate.h"
#include "push/push_outbox.h"
#include "storage/database.h"
#include "storage/scheme_cache.h"
#include "storage/scheme_options.h"
#include "support/board_server.h"
#include "support/starter_schema.h"
#include "support/worker_fixture.h"
#include "text/encoding.h"

namespace qw {
namespace {

std::string G(const char* utf8) { return Utf8ToGbk(utf8); }

class PushRoundTest : public test::WorkerFixture {
 protected:
  void SetUp() override {
    ASSERT_EQ(OpenDatabase(db_, dir_ / "mavo.sdb", true), OpenResult::Opened);
    ASSERT_TRUE(Execute(db_, test::StarterSchema()));
    // Scheme 3 watches board 1 for 显卡 and mutes 广告; scheme 5 watches board 2 without keywords.
    ASSERT_TRUE(Execute(
        db_, boards_.SchemeInsert(3, 1, "A", 1, 0, true) + boards_.SchemeInsert(5, 1, "B", 2, 0, true)));
    ASSERT_TRUE(SaveSchemeOptions(db_, 3, {{"watch", G("显卡")}, {"mute", G("广告")}}));
    RefreshSchemeCache(db_, cache_);
    context_.pauseAfterStore = [] {};
    context_.pushWake = [this] { ++woken_; };
  }

  int AddChannel(bool enabled, bool watchedOnly) {
    PushChannel channel{0, "webhook", "x", R"({"url":"http://127.0.0.1:9/"})", enabled, watchedOnly};
    std::string error;
    EXPECT_TRUE(SavePushChannel(db_, channel, error)) << error;
    return channel.id;
  }

  std::vector<std::string> Titles(int channel) {
    std::vector<std::string> titles;
    for (const OutboxEntry& entry : WaitingMessages(db_, channel)) {
      for (const PushArticle& article : entry.message.listed) titles.push_back(article.title);
    }
    return titles;
  }

  std::atomic<int> woken_{0};
  test::BoardServer boards_;
};

TEST_F(PushRoundTest, APassPushesWhatTheAlertNamesOneMessagePerChannel) {
  const int everything = AddChannel(true, false);
  const int watched = AddChannel(true, true);
  const int off = AddChannel(false, false);
  boards_.SetArticles(1, {{3, G("内存降价")}, {2, G("出售二手显卡")}, {1, G("显卡广告")}});
  boards_.SetArticles(2, {{1, G("主板")}});
  RunMonitorWorker(kPassAll, {3, 5}, 0, context_, stop_.get_token());
  EXPECT_EQ(woken_, 1);
  EXPECT_EQ(Query(db_, "select count(*) from push_rounds").Cell(0, 0), "1");
  EXPECT_TRUE(Titles(everything).empty());

  // The round's own row is no other program's: it is folded from memory whatever others do.
  ASSERT_EQ(FoldRounds(db_, 1, [] { return false; }), 2);
  EXPECT_EQ(Query(db_, "select count(*) from info").Cell(0, 0), "4");
  EXPECT_EQ(Titles(everything), (std::vector<std::string>{"出售二手显卡", "主板"}));
  EXPECT_EQ(Titles(watched), (std::vector<std::string>{"出售二手显卡"}));
  EXPECT_TRUE(Titles(off).empty());
  EXPECT_EQ(Query(db_, "select count(*) from push_rounds").Cell(0, 0), "0");
  EXPECT_EQ(FoldRounds(db_, 2, [] { return true; }), 0);
}

// A round that ends after some of its articles are stored and before its fold leaves exactly what a fold
// reads back as the alert's articles, however its keywords changed meanwhile.
TEST_F(PushRoundTest, ARoundEndedEarlyIsReadBackWithTheArticlesItsAlertNamed) {
  struct Case {
    // The pause after a stored article at which the round ends: a pass stores all its articles before the
    // first of its pauses.
    int pausesBeforeTheEnd;
    bool schemeBStartsWatching;  // at the first pause, before scheme B's turn
    int stored;
    std::vector<std::string> everything, watched;
  };
  const std::vector<Case> cases = {
      {1, false, 3, {"出售二手显卡"}, {"出售二手显卡"}},  // scheme A's three, one of them muted
      {3, false, 3, {"出售二手显卡"}, {"出售二手显卡"}},
      {4, false, 4, {"出售二手显卡", "主板"}, {"出售二手显卡"}},
      {4, true, 4, {"出售二手显卡"}, {"出售二手显卡"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.pausesBeforeTheEnd << " pauses, " << c.schemeBStartsWatching);
    Execute(db_,
            "delete from info;delete from push_channels;delete from push_outbox;update rule set arttile=''");
    RefreshSchemeCache(db_, cache_);
    const int everything = AddChannel(true, false);
    const int watched = AddChannel(true, true);
    boards_.SetArticles(1, {{3, G("内存降价")}, {2, G("出售二手显卡")}, {1, G("显卡广告")}});
    boards_.SetArticles(2, {{1, G("主板")}});
    stop_ = std::stop_source();
    int stores = 0;
    context_.pauseAfterStore = [&] {
      if (++stores == 1 && c.schemeBStartsWatching) cache_.StoreOptions(5, {{"watch", G("显卡")}});
      if (stores == c.pausesBeforeTheEnd) stop_.request_stop();
    };
    RunMonitorWorker(kPassAll, {3, 5}, 0, context_, stop_.get_token());
    ASSERT_EQ(Query(db_, "select count(*) from info").Cell(0, 0), std::to_string(c.stored));
    EXPECT_TRUE(Titles(everything).empty());

    // Left by this program's own round: read back whatever others do.
    ASSERT_GE(FoldRounds(db_, 1, [] { return false; }), 0);
    EXPECT_EQ(Titles(everything), c.everything);
    EXPECT_EQ(Titles(watched), c.watched);
    for (const OutboxEntry& entry : WaitingMessages(db_, watched))
      EXPECT_EQ(entry.message.listed[0].keyword, "显卡");
    EXPECT_EQ(Query(db_, "select count(*) from push_rounds").Cell(0, 0), "0");
  }
}

// The round's row goes with the first alerting article that is stored, not the first one tried: a later one
// writes it when the first was refused, so a crash still leaves the round readable.
TEST_F(PushRoundTest, ARefusedFirstArticleLeavesTheRowToTheNextOneStored) {
  const int everything = AddChannel(true, false);
  ASSERT_TRUE(Execute(db_, "create trigger refuse before insert on info when new.title='" + G("坏帖") +
                               "' begin select raise(abort,'refused'); end"));
  boards_.SetArticles(2, {{2, G("主板")}, {1, G("坏帖")}});
  boards_.SetArticles(1, {{1, G("出售二手显卡")}});
  int attempts = 0;
  // A crash after 主板's store: the round ends without handing its articles over.
  context_.pauseAfterStore = [&] {
    if (++attempts == 2) stop_.request_stop();
  };
  RunMonitorWorker(kPassAll, {5, 3}, 0, context_, stop_.get_token());
  ASSERT_EQ(Query(db_, "select count(*) from info").Cell(0, 0), "1");
  ASSERT_GE(FoldRounds(db_, 1, [] { return false; }), 0);
  EXPECT_EQ(Titles(everything), (std::vector<std::string>{"主板"}));
}

// Push tables gone from under the rounds (a database put back from a copy, say): the round that finds its
// row refused still pushes its articles, and the next one makes the tables again.
TEST_F(PushRoundTest, TablesGoneFromUnderTheRoundsAreMadeAgain) {
  const int everything = AddChannel(true, false);
  PushGate gate;
  context_.pushGate = &gate;
  const std::vector<std::vector<test::BoardArticle>> rounds = {
      {{1, G("主板")}}, {{2, G("内存")}, {1, G("主板")}}, {{3, G("硬盘")}, {2, G("内存")}, {1, G("主板")}}};
  for (std::size_t r = 0; r < rounds.size(); ++r) {
    boards_.SetArticles(2, rounds[r]);
    RunMonitorWorker(kPassAll, {5}, 0, context_, stop_.get_token());
    if (r == 0) ASSERT_TRUE(Execute(db_, "drop table push_rounds"));
  }
  EXPECT_EQ(Query(db_, "select count(*) from push_rounds").Cell(0, 0), "1");
  ASSERT_GE(FoldRounds(db_, 1, [] { return false; }), 0);
  EXPECT_EQ(Titles(everything), (std::vector<std::string>{"主板", "内存", "硬盘"}));
}

TEST_F(PushRoundTest, WithoutAChannelOnNothingIsQueued) {
  AddChannel(false, false);
  boards_.SetArticles(2, {{1, G("主板")}});
  RunMonitorWorker(kPassAll, {5}, 0, context_, stop_.get_token());
  EXPECT_EQ(Query(db_, "select count(*) from info").Cell(0, 0), "1");
  EXPECT_FALSE(HasTable(db_, "push_rounds"));
  EXPECT_EQ(woken_, 0);
}

}  // namespace
}  // namespace qw
