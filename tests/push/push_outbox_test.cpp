// The outbox: a round's end becomes one message per channel in one unit, a channel never keeps more than its
// limit of messages (and never folds into the one being sent), a channel's id is never given to another,
// and the channels' secrets make the database file private.
#include "push/push_outbox.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <set>

#include "push/push_channel.h"
#include "push/stored_round.h"
#include "storage/database_fixture.h"
#include "storage/keyword_marks.h"
#include "text/encoding.h"
#include "text/gbk_text.h"

namespace qw {
namespace {

class PushOutboxTest : public test::DatabaseTest {
 protected:
  void SetUp() override {
    test::DatabaseTest::SetUp();
    ASSERT_TRUE(EnsurePushTables(main_));
  }

  int AddChannel(bool enabled, bool watchedOnly) {
    PushChannel channel{0,       "webhook",  Utf8ToGbk("手机"), R"({"url":"http://127.0.0.1:9/"})",
                        enabled, watchedOnly};
    std::string error;
    EXPECT_TRUE(SavePushChannel(main_, channel, error)) << error;
    return channel.id;
  }

  int Fold() {
    return FoldRounds(main_, 1000, [] { return true; });
  }
  int Rounds() { return ToInteger(Query(main_, "select count(*) from push_rounds").Cell(0, 0)); }
};

TEST_F(PushOutboxTest, ARoundBecomesOneMessagePerChannelAndLeavesItsRow) {
  ASSERT_TRUE(EnsureKeywordMarks(main_));
  const int everything = AddChannel(true, false);
  const int watchedOnly = AddChannel(true, true);
  const int off = AddChannel(false, false);
  test::StoreRound(main_, {{"a", ""}, {"b", "门票"}, {"c", ""}});

  // The mark beside the article stays the article's own: the round's row comes after it.
  const ResultTable marked =
      Query(main_, "select info.title from keyword_marks join info on info.id=keyword_marks.id");
  ASSERT_EQ(marked.RowCount(), 1);
  EXPECT_EQ(marked.Cell(0, 0), "b");

  EXPECT_EQ(Fold(), 2);
  EXPECT_EQ(Rounds(), 0);
  const std::vector<OutboxEntry> all = WaitingMessages(main_, everything);
  ASSERT_EQ(all.size(), 1u);
  EXPECT_EQ(all[0].message.count, 3);
  EXPECT_EQ(all[0].message.listed[0], (PushArticle{"论坛", "a", "http://bbs.example/a", ""}));
  const std::vector<OutboxEntry> watched = WaitingMessages(main_, watchedOnly);
  ASSERT_EQ(watched.size(), 1u);
  EXPECT_EQ(watched[0].message.count, 1);
  EXPECT_EQ(watched[0].message.listed[0].keyword, "门票");
  EXPECT_TRUE(WaitingMessages(main_, off).empty());

  // Nothing new: nothing to fold.
  EXPECT_EQ(Fold(), 0);
  EXPECT_EQ(WaitingMessages(main_, everything).size(), 1u);
}

// Another run's round, which a crash ended, is read back with its own articles only: those this program
// stored since on the same boards are its own rounds' to push.
TEST_F(PushOutboxTest, ARoundLeftByACrashIsReadBackWithoutTheArticlesStoredSince) {
  const int channel = AddChannel(true, false);
  const auto store = [&](const std::string& title, const std::string& after) {
    ASSERT_TRUE(ExecuteAtomically(
        main_, "insert into info(planname,planid,title,url,other,addtime,issoucang) values('bbs',1,'" +
                   title + "','http://bbs.example/" + title + "','','',0);" + after));
  };
  store("theirs", "insert into push_rounds(id,first,schemes,watching) values(7,last_insert_rowid(),'1','')");
  PushRound round = BeginPushRound(7, {1}, {});
  store("mine", PushRoundStatement(round));
  round.written = true;
  round.alerted.Add("bbs", "mine", "http://bbs.example/mine", "");
  ASSERT_TRUE(FinishPushRound(std::move(round)));

  ASSERT_EQ(FoldRounds(main_, 1000, [] { return true; }), 2);
  std::vector<std::string> titles;
  for (const OutboxEntry& entry : WaitingMessages(main_, channel)) {
    for (const PushArticle& article : entry.message.listed) titles.push_back(article.title);
  }
  EXPECT_EQ(titles, (std::vector<std::string>{"theirs", "mine"}));
}

TEST_F(PushOutboxTest, AFoldTheDatabaseRefusesKeepsTheRound) {
  AddChannel(true, false);
  test::StoreRound(main_, {{"a", ""}});
  ASSERT_TRUE(Execute(
      main_, "create trigger refuse before insert on push_outbox begin select raise(abort,'no'); end"));
  EXPECT_EQ(Fold(), -1);
  EXPECT_EQ(Rounds(), 1);
  ASSERT_TRUE(Execute(main_, "drop trigger refuse"));
  EXPECT_EQ(Fold(), 1);
  EXPECT_EQ(Rounds(), 0);
}

// The channel's outbox at its limit: message i made "created" at i, an article each but at the notices'
// places.
std::string FullOutbox(int channel, const std::set<int>& notices = {}) {
  std::string fill;
  for (int i = 0; i < kOutboxPerChannel; ++i) {
    PushMessage one;
    if (notices.contains(i)) {
      one.notice = "notice" + std::to_string(i);
    } else {
      one.Add({"论坛", "old" + std::to_string(i), "http://bbs.example/" + std::to_string(i), ""});
    }
    fill += "insert into push_outbox(channel,created,attempts,next_try,message) values(" +
            std::to_string(channel) + "," + std::to_string(i) + ",0,0,'" + MessageToJson(one) + "');";
  }
  return fill;
}

// Past the limit the oldest messages of articles are folded into one, never dropped, each keeping its age;
// a notice stays a message of its own (folded into articles, or articles into it, it would be lost or would
// hide them), and the message being sent is left alone: what was folded into it would leave with it unsent.
TEST_F(PushOutboxTest, BeyondTheLimitTheOldestAreFoldedNeverDroppedNorIntoTheOneInFlight) {
  struct Case {
    const char* what;
    std::set<int> notices;
    bool oldestInFlight;
  };
  const Case cases[] = {
      {"articles only", {}, false},
      {"notices among them", {0, 2}, false},
      {"the oldest in flight", {}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(Execute(main_, "delete from push_outbox"));
    if (HasTable(main_, "push_channels")) {
      ASSERT_TRUE(Execute(main_, "delete from push_channels"));
    }
    const int channel = AddChannel(true, false);
    ASSERT_TRUE(ExecuteAtomically(main_, FullOutbox(channel, c.notices)));
    test::StoreRound(main_, {{"new", ""}});
    ASSERT_EQ(Fold(), 1);
    std::set<std::int64_t> inFlight;
    const std::int64_t oldest = WaitingMessages(main_, channel).front().id;
    if (c.oldestInFlight) inFlight.insert(oldest);
    ASSERT_EQ(TrimOutbox(main_, inFlight), 1);

    const std::vector<OutboxEntry> waiting = WaitingMessages(main_, channel);
    ASSERT_EQ(static_cast<int>(waiting.size()), kOutboxPerChannel);
    int articles = 0;
    std::vector<std::string> notices;
    for (const OutboxEntry& entry : waiting) {
      articles += entry.message.count;
      if (!entry.message.notice.empty()) notices.push_back(entry.message.notice);
    }
    EXPECT_EQ(articles, kOutboxPerChannel + 1 - static_cast<int>(c.notices.size()));
    EXPECT_EQ(notices.size(), c.notices.size());
    EXPECT_EQ(waiting.back().message.listed[0].title, "new");
    // The fold went into the oldest message of articles not in flight, which keeps its place; the message in
    // flight is as it was sent.
    EXPECT_EQ(waiting.front().id, oldest);
    if (c.oldestInFlight) {
      EXPECT_EQ(waiting.front().message.count, 1);
    }
    const auto into = std::find_if(waiting.begin(), waiting.end(), [&](const OutboxEntry& e) {
      return e.message.notice.empty() && !inFlight.contains(e.id);
    });
    ASSERT_NE(into, waiting.end());
    EXPECT_EQ(into->message.count, 2);
    // Each folded message keeps its own age, to be given up at it.
    ASSERT_EQ(into->message.parts.size(), 2u);
    EXPECT_EQ(into->message.parts[0].created, into->created);
    EXPECT_GT(into->message.parts[1].created, into->created);
  }
}

// A deleted channel's id is never given to a new one, so nothing of it (its health, a message a fold made
// for it meanwhile) passes to another; a table of an earlier version that reused ids is made again.
TEST_F(PushOutboxTest, AChannelsIdIsNeverGivenToAnother) {
  ASSERT_TRUE(
      Execute(main_,
              "create table push_channels(id INTEGER PRIMARY KEY, kind TEXT, name TEXT, config TEXT, "
              "enabled INTEGER, watched_only INTEGER);insert into push_channels values(1,'webhook','a',"
              "'{\"url\":\"http://127.0.0.1:9/\"}',1,0);"));
  ASSERT_TRUE(EnsurePushTables(main_));
  // The health of a channel 2 deleted by that version, left behind.
  ASSERT_TRUE(RecordFailure(main_, 2, "HTTP 500"));
  const int second = AddChannel(true, false);
  EXPECT_EQ(second, 3);
  EXPECT_EQ(ReadChannelHealth(main_, second).failures, 0);
  EXPECT_EQ(ReadPushChannels(main_).size(), 2u);

  std::string error;
  ASSERT_TRUE(RecordFailure(main_, second, "HTTP 500"));
  ASSERT_TRUE(DeletePushChannel(main_, second, error)) << error;
  const int third = AddChannel(true, false);
  EXPECT_GT(third, second);
  EXPECT_EQ(ReadChannelHealth(main_, third).failures, 0);
}

TEST_F(PushOutboxTest, AChannelsSecretMakesTheFilePrivate) {
  ASSERT_EQ(::chmod(path_.c_str(), 0644), 0);
  PushChannel channel{0, "mail", "mail", R"({"server":"127.0.0.1","password":"p4ss-w0rd"})", true, false};
  std::string error;
  ASSERT_TRUE(SavePushChannel(main_, channel, error)) << error;
  struct stat status {};
  ASSERT_EQ(::stat(path_.c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 0777, 0600u);

  // Kept so: a file that a copy made readable again is closed at the next look.
  ASSERT_EQ(::chmod(path_.c_str(), 0644), 0);
  EXPECT_TRUE(KeepDatabasePrivate(main_));
  ASSERT_EQ(::stat(path_.c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 0777, 0600u);

  const std::optional<PushChannel> back = ReadPushChannel(main_, channel.id);
  ASSERT_TRUE(back);
  EXPECT_EQ(ConfigText(back->config, "password"), "p4ss-w0rd");
  EXPECT_EQ(HideSecrets("refused p4ss-w0rd", ChannelSecrets(*back)), "refused ***");
}

}  // namespace
}  // namespace qw
