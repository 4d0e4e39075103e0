// Rounds that push: the articles the alert names are queued with their inserts, and the pass's end turns
// them into one message per channel that is on, before the sender is woken.

#include <gtest/gtest.h>

#include <atomic>

#include "monitor/monitor_worker.h"
#include "push/push_channel.h"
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

  EXPECT_EQ(Query(db_, "select count(*) from info").Cell(0, 0), "4");
  EXPECT_EQ(Titles(everything), (std::vector<std::string>{"出售二手显卡", "主板"}));
  EXPECT_EQ(Titles(watched), (std::vector<std::string>{"出售二手显卡"}));
  EXPECT_TRUE(Titles(off).empty());
  EXPECT_EQ(Query(db_, "select count(*) from push_queue").Cell(0, 0), "0");
  EXPECT_EQ(woken_, 1);
}

TEST_F(PushRoundTest, WithoutAChannelOnNothingIsQueued) {
  AddChannel(false, false);
  boards_.SetArticles(2, {{1, G("主板")}});
  RunMonitorWorker(kPassAll, {5}, 0, context_, stop_.get_token());
  EXPECT_EQ(Query(db_, "select count(*) from info").Cell(0, 0), "1");
  EXPECT_FALSE(HasTable(db_, "push_queue"));
  EXPECT_EQ(woken_, 0);
}

}  // namespace
}  // namespace qw
