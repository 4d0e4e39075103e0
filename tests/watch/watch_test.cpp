// qw-watch as a service runs it: rounds against local boards, its lines and exit statuses, a stop at any
// moment, and the one monitor per database.

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "push/push_channel.h"
#include "push/push_outbox.h"
#include "storage/database.h"
#include "storage/database_fixture.h"
#include "storage/settings_file.h"
#include "support/board_server.h"
#include "support/child_program.h"
#include "support/engine_sandbox_check.h"
#include "support/script_board_server.h"
#include "support/temp_dir.h"
#include "text/encoding.h"
#include "text/gbk_text.h"
#include "watch/monitor_lock.h"

namespace qw::test {
namespace {

using namespace std::chrono_literals;

std::vector<BoardArticle> Articles(int from, int to) {
  std::vector<BoardArticle> articles;
  for (int id = to; id >= from; --id) articles.push_back({id, "Topic " + std::to_string(id)});
  return articles;
}

int Count(const std::string& text, const std::string& part) {
  int count = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size()))
    ++count;
  return count;
}

// A program directory with two categories: 论坛 holds A [3] (board 1) and B [5] (board 2), both ticked; 新闻
// holds C [7] (board 3), unticked.
class WatchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    CreateDatabaseFile(Database());
    SettingsFile(dir_ / "mavonet.ini").WriteSetting(CategoriesKey(), QW_GBK("<论坛><新闻>"));
    Sql(boards_.SchemeInsert(3, 1, "A", 1, 0, true) + boards_.SchemeInsert(5, 1, "B", 2, 0, true) +
        boards_.SchemeInsert(7, 2, "C", 3, 0, false));
    boards_.SetArticles(1, Articles(1, 2));
    boards_.SetArticles(2, Articles(1, 1));
    boards_.SetArticles(3, Articles(1, 1));
  }

  std::filesystem::path Database() const { return dir_ / "mavo.sdb"; }

  void Sql(const std::string& statements) {
    Connection connection;
    ASSERT_EQ(OpenDatabase(connection, Database()), OpenResult::Opened);
    ASSERT_TRUE(Execute(connection, statements));
  }

  std::string Value(const std::string& query) {
    Connection connection;
    OpenDatabase(connection, Database());
    return Query(connection, query).Cell(0, 0);
  }

  std::vector<std::string> Args(std::vector<std::string> more) const {
    more.insert(more.begin(), {"--dir", dir_.path().string()});
    return more;
  }

  TempDir dir_;
  BoardServer boards_;
};

TEST_F(WatchTest, OnceStoresTheTickedSchemesAndSaysSoOnItsOutput) {
  // A database made before the program made its indexes gets them when it is opened.
  Sql("drop index info_planid; drop index info_issoucang; drop index info_planid_url");
  const ProgramRun run = RunProgram(QW_WATCH_BIN, Args({"--once"}));
  ASSERT_EQ(run.status, 0) << run.out << run.err;
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(Value("select count(*) from info where planid=3"), "2");
  EXPECT_EQ(Value("select count(*) from info where planid=5"), "1");
  EXPECT_EQ(Value("select count(*) from info where planid=7"), "0");
  EXPECT_EQ(boards_.Requests(3), 0);
  // Each line whole, after its time, in UTF-8; the round's end and its alert come last.
  EXPECT_EQ(Count(run.out, "任务3已结束----"), 1) << run.out;
  EXPECT_EQ(Count(run.out, "任务5已结束----"), 1) << run.out;
  const std::size_t alert = run.out.rfind('\n', run.out.size() - 2);
  const std::size_t end = run.out.rfind('\n', alert - 1);
  EXPECT_EQ(run.out.find("本轮执行完毕！----", end), end + 21) << run.out;
  EXPECT_EQ(run.out.find("发现有新内容，已发出提醒通知！----", alert), alert + 21) << run.out;
  for (std::size_t start = 0; start < run.out.size(); start = run.out.find('\n', start) + 1) {
    EXPECT_TRUE(std::isdigit(static_cast<unsigned char>(run.out[start])) && run.out[start + 19] == ' ')
        << run.out.substr(start, 40);
  }
  // The health is kept for the next start.
  EXPECT_EQ(Value("select count(*) from scheme_state"), "2");
  EXPECT_EQ(Value("select group_concat(name) from (select name from sqlite_master where type='index' and "
                  "tbl_name='info' and name like 'info_%' order by name)"),
            "info_issoucang,info_planid,info_planid_url");
  // A second round finds nothing new.
  ASSERT_EQ(RunProgram(QW_WATCH_BIN, Args({"--once", "--schemes", "all"})).status, 0);
  EXPECT_EQ(Value("select count(*) from info"), "4");
}

TEST_F(WatchTest, OnceNamesTheSchemesThatFailed) {
  boards_.SetStatus(2, 500);
  const ProgramRun run = RunProgram(QW_WATCH_BIN, Args({"--once", "--schemes", "5,3"}));
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("scheme 5 (B) failed: HTTP 500"), std::string::npos) << run.err;
  EXPECT_EQ(run.err.find("scheme 3"), std::string::npos) << run.err;
  EXPECT_EQ(Value("select count(*) from info where planid=3"), "2");
}

TEST_F(WatchTest, RefusesBadUsageAndWhatItCannotWatch) {
  struct Case {
    const char* label;
    std::vector<std::string> args;
    const char* message;
  };
  const std::string elsewhere = (dir_ / "nowhere").string();
  const std::vector<Case> cases = {
      {"interval below ten", Args({"--interval", "9"}), "--interval takes a number of seconds from 10 to"},
      {"interval beyond a wait", Args({"--interval", "2147484"}),
       "--interval takes a number of seconds from 10 to 2147483, not 2147484"},
      {"unknown option", Args({"--fast"}), "unknown argument --fast"},
      {"scheme list", Args({"--schemes", "3,x"}), "--schemes takes"},
      {"unknown scheme", Args({"--once", "--schemes", "3,8"}), "no scheme 8"},
      {"no database", {"--dir", elsewhere, "--once"}, "no database at"},
  };
  for (const Case& c : cases) {
    const ProgramRun run = RunProgram(QW_WATCH_BIN, c.args);
    EXPECT_EQ(run.status, 2) << c.label;
    EXPECT_NE(run.err.find(c.message), std::string::npos) << c.label << ": " << run.err;
    EXPECT_EQ(run.out, "") << c.label;
  }
  // A database is never created where there was none.
  EXPECT_FALSE(std::filesystem::exists(dir_ / "nowhere"));
  // Nothing ticked is nothing to watch.
  Sql("update rule set isdo='0'");
  const ProgramRun run = RunProgram(QW_WATCH_BIN, Args({"--once"}));
  EXPECT_EQ(run.status, 2);
  EXPECT_NE(run.err.find("执行队列为空！"), std::string::npos) << run.err;
  // Without the settings file there are no categories, and so no schemes: the file is named.
  std::filesystem::remove(dir_ / "mavonet.ini");
  const ProgramRun unset = RunProgram(QW_WATCH_BIN, Args({"--once", "--schemes", "all"}));
  EXPECT_EQ(unset.status, 2);
  EXPECT_NE(unset.err.find("no settings file at " + (dir_ / "mavonet.ini").string()), std::string::npos)
      << unset.err;
}

// A full disk, or a database that refuses inserts: the articles found are lost for now, and that is a failure
// of the scheme, not a round that went well.
TEST_F(WatchTest, ArticlesThatCouldNotBeStoredAreAFailure) {
  Sql("create trigger refuse before insert on info when new.planid=3 "
      "begin select raise(abort, 'refused by test'); end");
  const ProgramRun once = RunProgram(QW_WATCH_BIN, Args({"--once"}));
  EXPECT_EQ(once.status, 1) << once.err;
  EXPECT_NE(once.err.find("scheme 3 (A) failed: 文章未能保存2篇：refused by test"), std::string::npos)
      << once.err;
  EXPECT_EQ(once.err.find("scheme 5"), std::string::npos) << once.err;
  EXPECT_EQ(Value("select failures from scheme_state where id=3"), "1");
  EXPECT_EQ(Value("select count(*) from info"), "1");

  // Monitoring on, the error goes to standard error as the round finds it.
  ChildProgram watch(QW_WATCH_BIN, Args({"--interval", "600"}));
  ASSERT_TRUE(watch.WaitForOutput(
      [](const std::string& out) { return out.find("本轮执行完毕") != std::string::npos; }, 30s));
  EXPECT_NE(watch.Err().find("scheme 3 (A) failed: 文章未能保存2篇"), std::string::npos) << watch.Err();
}

// The database deleted, or replaced by a copy, under a running qw-watch: it ends with status 4 so that the
// unit's Restart=on-failure starts it again on the file now at the path.
TEST_F(WatchTest, ADatabaseDeletedOrReplacedUnderItEndsTheRun) {
  // Replaced by a copy first, then deleted; each time while the round writes its lines.
  for (const bool replaced : {true, false}) {
    SCOPED_TRACE(replaced ? "replaced" : "deleted");
    boards_.SetArticles(1, Articles(1, replaced ? 6 : 12));
    ChildProgram watch(QW_WATCH_BIN, Args({"--interval", "600", "--schemes", "3"}));
    ASSERT_TRUE(watch.WaitForOutput(
        [](const std::string& out) { return out.find("insert into info") != std::string::npos; }, 30s))
        << watch.Err();
    if (replaced) {
      std::filesystem::copy_file(Database(), dir_ / "copy.sdb");
      std::filesystem::rename(dir_ / "copy.sdb", Database());
    } else {
      std::filesystem::remove(Database());
    }
    const std::optional<int> status = watch.Wait(20s);
    ASSERT_TRUE(status.has_value());
    EXPECT_EQ(*status, 4);
    EXPECT_NE(watch.Err().find(Database().string() + " was deleted or replaced while being watched"),
              std::string::npos)
        << watch.Err();
  }
}

// SIGTERM ends it within a second wherever it comes: while it starts, and while another program holds the
// database when the health is saved at the end.
TEST_F(WatchTest, ASignalEndsItWithinASecondWhileStartingAndAtTheLastSave) {
  {
    // A push sender's short look at the database holds the start up to kShortHoldWait.
    MonitorLockAttempt look = TryMonitorLock(Database(), kPushFrontEnd);
    ASSERT_TRUE(look.lock.Held());
    ChildProgram watch(QW_WATCH_BIN, Args({"--once"}));
    std::this_thread::sleep_for(500ms);
    const auto signalled = std::chrono::steady_clock::now();
    watch.Signal(SIGTERM);
    EXPECT_EQ(watch.Wait(10s).value_or(-2), 0) << watch.Err();
    EXPECT_LT(std::chrono::steady_clock::now() - signalled, 2s);
    EXPECT_EQ(boards_.Requests(1), 0);
  }
  // B is checked first; A's twelve articles are stored and their lines follow, with the pauses after them.
  boards_.SetArticles(1, Articles(1, 12));
  ChildProgram watch(QW_WATCH_BIN, Args({"--interval", "600", "--schemes", "5,3"}));
  ASSERT_TRUE(watch.WaitForOutput(
      [](const std::string& out) { return out.find("values('A'") != std::string::npos; }, 30s))
      << watch.Err();
  Connection other;
  ASSERT_EQ(OpenDatabase(other, Database()), OpenResult::Opened);
  ASSERT_TRUE(Execute(other, "begin exclusive"));
  const auto signalled = std::chrono::steady_clock::now();
  watch.Signal(SIGTERM);
  EXPECT_EQ(watch.Wait(10s).value_or(-2), 0) << watch.Err();
  EXPECT_LT(std::chrono::steady_clock::now() - signalled, 2s);
  EXPECT_NE(watch.Err().find("the schemes' health was not saved"), std::string::npos) << watch.Err();
  Execute(other, "rollback");
}

// Three rounds over a board that grows, then a stop in the middle of a pass's lines: what was stored is
// whole (the pass's articles and its marker go in together), and the next run stores each article once.
TEST_F(WatchTest, RoundsUntilStoppedMidRoundLeaveNothingHalfStored) {
  ChildProgram watch(QW_WATCH_BIN, Args({"--interval", "10", "--schemes", "3"}));
  const auto rounds = [](int n) {
    return [n](const std::string& out) { return Count(out, "本轮执行完毕！") >= n; };
  };
  ASSERT_TRUE(watch.WaitForOutput(rounds(1), 30s)) << watch.Out() << watch.Err();
  boards_.SetArticles(1, Articles(1, 4));
  ASSERT_TRUE(watch.WaitForOutput(rounds(2), 30s)) << watch.Out() << watch.Err();
  EXPECT_EQ(Value("select count(*) from info where planid=3"), "4");
  boards_.SetArticles(1, Articles(1, 12));
  // Each stored article's line is followed by a pause: the stop comes between two of them.
  ASSERT_TRUE(
      watch.WaitForOutput([](const std::string& out) { return Count(out, "insert into info") >= 5; }, 30s))
      << watch.Out();
  const auto signalled = std::chrono::steady_clock::now();
  watch.Signal(SIGTERM);
  const std::optional<int> status = watch.Wait(10s);
  ASSERT_TRUE(status.has_value());
  EXPECT_EQ(*status, 0) << watch.Err();
  EXPECT_LT(std::chrono::steady_clock::now() - signalled, 5s);
  EXPECT_EQ(Count(watch.Out(), "本轮执行完毕！"), 2) << watch.Out();
  EXPECT_LT(Count(watch.Out(), "insert into info"), 12) << watch.Out();
  // The eight articles and the marker after them were stored together, and the check is saved.
  EXPECT_EQ(Value("select count(*) from info where planid=3"), "12");
  EXPECT_EQ(Value("select arttile from rule where id=3"), "Topic 12");
  EXPECT_EQ(Value("select outcome from scheme_state where id=3").rfind(QW_GBK("匹配8条，新增8篇"), 0), 0u);

  ASSERT_EQ(RunProgram(QW_WATCH_BIN, Args({"--once", "--schemes", "3"})).status, 0);
  EXPECT_EQ(Value("select count(*) from info where planid=3"), "12");
  EXPECT_EQ(Value("select count(distinct title) from info where planid=3"), "12");
}

TEST_F(WatchTest, OneMonitorPerDatabase) {
  {
    // The window monitoring this database.
    MonitorLockAttempt window = TryMonitorLock(Database(), kWindowFrontEnd);
    ASSERT_TRUE(window.lock.Held());
    const ProgramRun refused = RunProgram(QW_WATCH_BIN, Args({"--once"}));
    EXPECT_EQ(refused.status, 3);
    EXPECT_NE(refused.err.find("monitored by the window (pid " + std::to_string(::getpid()) + ")"),
              std::string::npos)
        << refused.err;
    EXPECT_EQ(boards_.Requests(1), 0);
  }
  ChildProgram first(QW_WATCH_BIN, Args({"--interval", "600"}));
  ASSERT_TRUE(first.WaitForOutput(
      [](const std::string& out) { return out.find("本轮执行完毕") != std::string::npos; }, 30s));
  const ProgramRun second = RunProgram(QW_WATCH_BIN, Args({"--once"}));
  EXPECT_EQ(second.status, 3);
  EXPECT_NE(second.err.find("monitored by qw-watch (pid " + std::to_string(first.Pid()) + ")"),
            std::string::npos)
      << second.err;
  const MonitorLockAttempt window = TryMonitorLock(Database(), kWindowFrontEnd);
  ASSERT_TRUE(window.holder.has_value());
  EXPECT_EQ(window.holder->pid, first.Pid());
  EXPECT_EQ(window.holder->frontEnd, kWatchFrontEnd);

  // Killed outright, it leaves no lock behind.
  first.Signal(SIGKILL);
  ASSERT_TRUE(first.Wait(10s).has_value());
  EXPECT_TRUE(std::filesystem::exists(MonitorLockPath(Database())));
  const ProgramRun after = RunProgram(QW_WATCH_BIN, Args({"--once"}));
  EXPECT_EQ(after.status, 0) << after.err;
  // Let go of, the lock leaves no file in the program directory.
  EXPECT_FALSE(std::filesystem::exists(MonitorLockPath(Database())));
}

// A scheme fetched through the browser, on a machine with no screen: the helper beside qw-watch renders it.
// --once from a timer waits for its round's push before it exits: a service that takes 1.5 s to answer gets
// the message once, it is settled, and the next run sends nothing again.
TEST_F(WatchTest, OnceWaitsForItsRoundsPush) {
  HttpTestServer receiver([](const ReceivedRequest&, ResponseStream& stream) {
    if (stream.HoldFor(1500ms)) stream.Send(MakeResponse(200, "ok"));
  });
  {
    Connection connection;
    ASSERT_EQ(OpenDatabase(connection, Database()), OpenResult::Opened);
    PushChannel channel{0, "webhook", "phone", MakeConfig({{"url", receiver.Url("/hook")}}), true, false};
    std::string error;
    ASSERT_TRUE(SavePushChannel(connection, channel, error)) << error;
  }
  ASSERT_EQ(RunProgram(QW_WATCH_BIN, Args({"--once"})).status, 0);
  EXPECT_EQ(receiver.Requests().size(), 1u);
  EXPECT_EQ(Value("select count(*) from push_outbox"), "0");
  ASSERT_EQ(RunProgram(QW_WATCH_BIN, Args({"--once"})).status, 0);
  EXPECT_EQ(receiver.Requests().size(), 1u);
}

TEST(WatchRenderTest, ARenderedSchemeIsCollectedWithoutAScreen) {
  if (std::string_view(QW_RENDER_BIN).empty())
    GTEST_SKIP() << "the renderer helper is not built with the core alone";
  QW_SKIP_WITHOUT_ENGINE_SANDBOX();
  ScriptBoardServer boards;
  boards.SetArticles(1, Articles(1, 5));
  TempDir dir;
  CreateDatabaseFile(dir / "mavo.sdb");
  SettingsFile(dir / "mavonet.ini").WriteSetting(CategoriesKey(), QW_GBK("<论坛>"));
  {
    Connection connection;
    ASSERT_EQ(OpenDatabase(connection, dir / "mavo.sdb"), OpenResult::Opened);
    ASSERT_TRUE(Execute(connection, boards.SchemeInsert(4, "R", 1, true)));
  }
  ::unsetenv("DISPLAY");
  ::unsetenv("WAYLAND_DISPLAY");
  const ProgramRun run =
      RunProgram(QW_WATCH_BIN, {"--dir", dir.path().string(), "--once", "--schemes", "all"});
  EXPECT_EQ(run.status, 0) << run.out << run.err;
  // Standard error carries real errors only: nothing of the engine's talk at its start.
  EXPECT_EQ(run.err, "");
  Connection connection;
  ASSERT_EQ(OpenDatabase(connection, dir / "mavo.sdb"), OpenResult::Opened);
  EXPECT_EQ(Query(connection, "select count(*) from info where planid=4").Cell(0, 0), "5") << run.out;
  EXPECT_GE(boards.ShellRequests(1), 1);
}

}  // namespace
}  // namespace qw::test
