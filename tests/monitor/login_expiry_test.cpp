// A scheme behind a login: while its cookie opens the board it stores as any other; once the session has
// expired, its check says 可能需要重新登录 (once in the status lines and once to every channel, as it turns,
// whatever ends the program then), and a new login's cookie brings it back.
#include <gtest/gtest.h>

#include <string>

#include "extract/login_page.h"
#include "health/health_book.h"
#include "monitor/monitor_worker.h"
#include "push/push_channel.h"
#include "push/push_outbox.h"
#include "storage/database.h"
#include "storage/scheme_cache.h"
#include "storage/sql_literal.h"
#include "support/login_board_server.h"
#include "support/starter_schema.h"
#include "support/worker_fixture.h"
#include "text/encoding.h"

namespace qw {
namespace {

TEST(LoginPageTest, TellsTheSitesAskingForALoginFromOtherFailures) {
  struct Case {
    const char* what;
    long status;
    std::string finalUrl;
    std::string page;
    bool login;
  };
  const std::string board = "http://bbs.example/forum-2-1.html";
  const Case cases[] = {
      {"403", 403, board, "", true},
      {"401", 401, board, "", true},
      {"404", 404, board, "<p>not here</p>", false},
      {"500", 500, board, "", false},
      {"a board's login address", 200, "http://bbs.example/member.php?mod=logging&action=login", "", true},
      {"an older board's", 200, "http://bbs.example/logging.php?action=login", "", true},
      {"/login", 200, "https://bbs.example/user/LOGIN?next=/forum", "", true},
      {"signin", 200, "https://passport.example/signin", "", true},
      {"a redirect elsewhere", 200, "http://bbs.example/forum-2-2.html", "", false},
      {"no redirect at all", 200, "", "<ul></ul>", false},
      {"a password field", 200, board, "<form><input TYPE=\"Password\" name=pw></form>", true},
      {"a password field, single quotes", 200, board, "<input type='password'>", true},
      {"a password field, bare", 200, board, "<input type=password>", true},
      {"a page merely naming passwords", 200, board, "<p>forgot your password?</p>", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(LooksLikeLoginPage(c.status, board, c.finalUrl, c.page), c.login);
  }
  // An address that is itself a login page is the scheme's own choice, not a redirect to one.
  EXPECT_FALSE(LooksLikeLoginPage(200, "http://bbs.example/login/list", "http://bbs.example/login/list", ""));
}

class LoginExpiryTest : public test::WorkerFixture {
 protected:
  void SetUp() override {
    ASSERT_EQ(OpenDatabase(db_, dir_ / "mavo.sdb", true), OpenResult::Opened);
    ASSERT_TRUE(Execute(db_, test::StarterSchema()));
    ASSERT_TRUE(Execute(db_,
                        "insert into rule(id,class,code,name,url,cookie,ua,arttile,buquan,regular,\"before\","
                        "\"after\",tindex,uindex,oindex,isdo,lastid,type) values(3,1,'1','" +
                            SqlQuoted(Utf8ToGbk("会员版")) + "','" + board_.BoardUrl() +
                            "','','qw-test',NULL,'[1]','<a href=\"(thread-\\d+\\.html)\">([^<]+)</a>','" +
                            Utf8ToGbk("<ul id=#引号threads#引号>") + "','</ul>','2','1','0','1',0,'0');"));
    context_.pauseAfterStore = [] {};
    context_.timestamp = [] { return std::string("t"); };
    context_.health = &health_;
    context_.pushWake = [] {};
    PushChannel channel{0, "webhook", "x", R"({"url":"http://127.0.0.1:9/"})", true, false};
    std::string error;
    ASSERT_TRUE(SavePushChannel(db_, channel, error)) << error;
    channel_ = channel.id;
    PushChannel watched{0, "webhook", "y", R"({"url":"http://127.0.0.1:9/"})", true, true};
    ASSERT_TRUE(SavePushChannel(db_, watched, error)) << error;
    watchedOnly_ = watched.id;
  }

  // The captions of the channel's waiting messages once the sender has made them, UTF-8.
  std::vector<std::string> Pushed() {
    EXPECT_GE(FoldRounds(db_, 1, [] { return false; }), 0);
    std::vector<std::string> captions;
    for (const OutboxEntry& entry : WaitingMessages(db_, channel_))
      captions.push_back(PushCaption(entry.message));
    return captions;
  }

  void LogIn(const std::string& cookie) {
    ASSERT_TRUE(Execute(db_, "update rule set cookie='" + SqlQuoted(cookie) + "' where id=3"));
    RefreshSchemeCache(db_, cache_);
  }

  std::string Pass() {
    memory_.SetStatusText("");
    RunMonitorWorker(kPassAll, {3}, 0, context_, stop_.get_token());
    return GbkToUtf8(memory_.Text());
  }

  std::string Outcome() { return GbkToUtf8(health_.Of(3).outcome); }

  test::LoginBoardServer board_;
  HealthBook health_;
  int channel_ = 0;
  int watchedOnly_ = 0;
};

TEST_F(LoginExpiryTest, AnExpiredLoginIsNamedOnceAndANewLoginBringsTheSchemeBack) {
  const std::string turned = "方案3（会员版）可能需要重新登录";
  for (const auto refusal :
       {test::LoginBoardServer::Refusal::kForbidden, test::LoginBoardServer::Refusal::kRedirect}) {
    SCOPED_TRACE(refusal == test::LoginBoardServer::Refusal::kForbidden ? "403" : "redirect");
    board_.SetRefusal(refusal);
    // The login the user made in the login window, before the session is expired.
    LogIn(board_.NewSession());
    std::string lines = Pass();
    EXPECT_EQ(health_.Of(3).failures, 0) << Outcome();
    EXPECT_EQ(lines.find(turned), std::string::npos) << lines;

    const std::size_t pushedBefore = Pushed().size();
    const std::size_t watchedBefore = WaitingMessages(db_, watchedOnly_).size();
    board_.ExpireSessions();
    lines = Pass();
    EXPECT_EQ(Outcome(), "可能需要重新登录");
    EXPECT_NE(lines.find(turned), std::string::npos) << lines;
    ASSERT_EQ(Pushed().size(), pushedBefore + 1);
    // A message of its own, which counts no article, and reaches a channel that pushes only 关注词 matches:
    // its caption says what happened, its text what to do.
    EXPECT_EQ(Pushed().back(), "方案3（会员版）可能需要重新登录");
    const OutboxEntry told = WaitingMessages(db_, channel_).back();
    EXPECT_EQ(told.message.count, 0);
    EXPECT_EQ(told.message.detail, "请在方案设置中点“登录获取”");
    EXPECT_EQ(WaitingMessages(db_, watchedOnly_).size(), watchedBefore + 1);
    // Said as it turns, not every round.
    lines = Pass();
    EXPECT_EQ(Outcome(), "可能需要重新登录");
    EXPECT_EQ(lines.find(turned), std::string::npos) << lines;
    EXPECT_EQ(Pushed().size(), pushedBefore + 1);
    EXPECT_NE(GbkToUtf8(HealthSummary(health_.Of(3))).find("结果：可能需要重新登录"), std::string::npos);
  }

  // Without any cookie the same refusal is no expired login: the scheme never had one.
  LogIn("");
  Pass();
  EXPECT_EQ(Outcome(), "采集区域为空");
}

// The notice is written as the login turns, in one unit with the health that says so: before the round's
// end hands anything to the sender, so that a crash from then on neither loses it nor, the health being
// written, tells it again.
TEST_F(LoginExpiryTest, ANoticeIsWrittenAsItTurns) {
  board_.SetRefusal(test::LoginBoardServer::Refusal::kForbidden);
  LogIn(board_.NewSession());
  Pass();
  Pushed();
  board_.ExpireSessions();
  Pass();
  std::vector<std::string> written;
  for (const OutboxEntry& entry : WaitingMessages(db_, channel_))
    written.push_back(PushCaption(entry.message));
  EXPECT_EQ(written.back(), "方案3（会员版）可能需要重新登录");
  HealthBook reread;
  reread.Load(db_);
  EXPECT_TRUE(LoginExpired(reread.Of(3)));
  EXPECT_EQ(Pushed().size(), written.size());
}

}  // namespace
}  // namespace qw
