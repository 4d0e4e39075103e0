// A scheme added without a desktop: qw-propose writes the best candidate for a board as a scheme file,
// qw-schemes imports it, and qw-watch stores the board's articles with it.

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "storage/database.h"
#include "storage/database_fixture.h"
#include "storage/settings_file.h"
#include "support/board_server.h"
#include "support/child_program.h"
#include "support/http_test_server.h"
#include "text/encoding.h"
#include "text/gbk_text.h"

namespace qw::test {
namespace {

TEST(HeadlessSchemeTest, AProposedSchemeFileIsImportedAndWatched) {
  BoardServer board;
  std::vector<BoardArticle> articles;
  const std::vector<std::string> titles = {"周末骑行路线分享",     "旧相机的镜头怎么清洁",
                                           "求推荐适合新手的吉他", "小区停车位出租信息",
                                           "今年的桂花开得特别早", "二手书交换活动报名"};
  // Newest first: ids falling down the list (ids rising down a list would say it grows at the bottom).
  for (int i = 0; i < static_cast<int>(titles.size()); ++i)
    articles.push_back({105 - i, Utf8ToGbk(titles[i])});
  board.SetArticles(1, articles);

  const ProgramRun proposed = RunProgram(QW_PROPOSE_BIN, {"--scheme-file", "本地论坛", "--category", "论坛",
                                                          "--encoding", "gbk", board.BoardUrl(1)});
  ASSERT_EQ(proposed.status, 0) << proposed.err;
  EXPECT_NE(proposed.out.find("\"quillwatch-schemes\""), std::string::npos) << proposed.out;

  TempDir dir;
  CreateDatabaseFile(dir / "mavo.sdb");
  const std::string file = (dir / "board.qwscheme.json").string();
  std::ofstream(file, std::ios::binary) << proposed.out;
  const ProgramRun imported = RunProgram(QW_SCHEMES_BIN, {"import", (dir / "mavo.sdb").string(), file});
  ASSERT_EQ(imported.status, 0) << imported.out << imported.err;
  EXPECT_EQ(SettingsFile(dir / "mavonet.ini").ReadSetting(CategoriesKey()), QW_GBK("<论坛>"));

  const ProgramRun watched =
      RunProgram(QW_WATCH_BIN, {"--dir", dir.path().string(), "--once", "--schemes", "all"});
  ASSERT_EQ(watched.status, 0) << watched.out << watched.err;
  Connection connection;
  ASSERT_EQ(OpenDatabase(connection, dir / "mavo.sdb"), OpenResult::Opened);
  const ResultTable stored = Query(connection, "select title,url from info order by id");
  ASSERT_EQ(stored.RowCount(), static_cast<int>(titles.size()));
  // The oldest first, each with its own address.
  EXPECT_EQ(GbkToUtf8(stored.Cell(0, 0)), titles.back());
  EXPECT_EQ(stored.Cell(0, 1),
            board.BoardUrl(1).substr(0, board.BoardUrl(1).rfind('/') + 1) + "thread-100.html");
  EXPECT_EQ(Query(connection, "select name from rule").Cell(0, 0), QW_GBK("本地论坛"));
}

// A page without a list of its own that announces a feed: the feed is the best candidate, and the scheme file
// watches the feed, at its address and in its encoding (a GBK page, a UTF-8 feed).
TEST(HeadlessSchemeTest, AFeedProposedForAPageIsWatchedAtTheFeed) {
  std::string feed;
  HttpTestServer server([&](const ReceivedRequest& request) {
    if (request.raw.starts_with("GET /rss.xml ")) return MakeResponse(200, feed);
    return MakeResponse(200, Utf8ToGbk("<html><head><meta charset=\"gbk\"><link rel=\"alternate\" "
                                       "type=\"application/rss+xml\" href=\"/rss.xml\"></head>"
                                       "<body><p>本站动态请订阅。</p></body></html>"));
  });
  feed = "<?xml version=\"1.0\" encoding=\"utf-8\"?><rss version=\"2.0\"><channel><title>动态</title>";
  for (int i = 5; i >= 1; --i) {
    feed += "<item><title>第" + std::to_string(i) + "条动态</title><link>" +
            server.Url("/t/" + std::to_string(i) + ".html") + "</link></item>";
  }
  feed += "</channel></rss>";

  const ProgramRun proposed =
      RunProgram(QW_PROPOSE_BIN, {"--scheme-file", "动态", server.Url("/index.html")});
  ASSERT_EQ(proposed.status, 0) << proposed.err;
  EXPECT_NE(proposed.out.find("\"" + server.Url("/rss.xml") + "\""), std::string::npos) << proposed.out;
  EXPECT_EQ(proposed.out.find("/index.html"), std::string::npos) << proposed.out;
  EXPECT_NE(proposed.out.find("\"encoding\": \"UTF-8\""), std::string::npos) << proposed.out;
}

TEST(HeadlessSchemeTest, NothingToProposeIsNoSchemeFile) {
  TempDir dir;
  const std::string page = (dir / "plain.html").string();
  std::ofstream(page) << "<html><body><p>Nothing repeats here.</p></body></html>";
  struct Case {
    std::vector<std::string> args;
    int status;
    const char* message;
  };
  const std::vector<Case> cases = {
      {{"--scheme-file", "x", "--address", "http://news.example/", page}, 1, "nothing repeats"},
      {{"--scheme-file", "x", page}, 2, "needs --address"},
      {{"--category", "x", page}, 2, "--category goes with --scheme-file"},
  };
  for (const Case& c : cases) {
    const ProgramRun run = RunProgram(QW_PROPOSE_BIN, c.args);
    EXPECT_EQ(run.status, c.status) << c.message;
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    EXPECT_EQ(run.out, "");
  }
}

}  // namespace
}  // namespace qw::test
