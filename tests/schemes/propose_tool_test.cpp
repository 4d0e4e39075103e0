// qw-propose's account of its candidates: each says why it ranks where it does, so that a wrong pick can be
// understood from the command line.

#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <string>

#include "support/child_program.h"
#include "support/temp_dir.h"

namespace qw::test {
namespace {

TEST(ProposeToolTest, EachCandidateSaysWhyItRanksWhereItDoes) {
  std::string page =
      "<html><head><meta charset=\"utf-8\"></head><body><nav><ul class=\"menu\">"
      "<li><a href=\"/a/\">首页</a></li><li><a href=\"/b/\">新闻</a></li><li><a href=\"/c/\">体育</a></li>"
      "<li><a href=\"/d/\">财经</a></li></ul></nav><main><ul class=\"list\">";
  for (int i = 8; i >= 1; --i) {
    page += "<li><a href=\"/news/" + std::to_string(700 + i) + ".html\">第" + std::to_string(i) +
            "条本市交通出行与天气的最新消息</a><span>2024-05-0" + std::to_string(i) + "</span></li>";
  }
  page += "</ul></main></body></html>";
  TempDir dir;
  const std::string file = (dir / "page.html").string();
  std::ofstream(file, std::ios::binary) << page;

  const ProgramRun run =
      RunProgram(QW_PROPOSE_BIN, {"--address", "http://news.example/", "--encoding", "utf8", file});
  ASSERT_EQ(run.status, 0) << run.err;
  const nlohmann::json out = nlohmann::json::parse(run.out);
  const nlohmann::json& candidates = out.at("candidates");
  ASSERT_EQ(candidates.size(), 2u) << run.out;
  // The list: its rows, the width of its titles, its dates and its place; the menu below it, as navigation.
  EXPECT_EQ(
      candidates[0].at("reason").get<std::string>().find("8 rows, titles 33 wide, dates in 8, main content"),
      0u)
      << run.out;
  EXPECT_EQ(candidates[1].at("reason").get<std::string>().find("4 rows, titles 4 wide"), 0u) << run.out;
  EXPECT_NE(candidates[1].at("reason").get<std::string>().find("among navigation"), std::string::npos)
      << run.out;
}

}  // namespace
}  // namespace qw::test
