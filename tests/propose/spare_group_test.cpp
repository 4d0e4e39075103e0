// The spare group a proposal reads from the rows of its list: a date where every row shows one after its
// title (whatever stands between, such as page links only some rows have), else an author or a count that
// differs from row to row, else none.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "extract/pipeline.h"
#include "propose/propose.h"
#include "text/encoding.h"
#include "text/gbk_text.h"

namespace qw {
namespace {

std::string N(int i) { return std::to_string(i); }

std::string Title(int i) {
  return "关于" + std::string(i % 2 ? "春季" : "秋季") + "路线的第" + N(i) + "次讨论";
}

// A page whose list holds rows 1..8 (ids falling), each written by row(i), in the list's own markup.
std::string Page(const std::string& open, const std::string& close,
                 const std::function<std::string(int)>& row) {
  std::string rows;
  for (int i = 8; i >= 1; --i) rows += row(i);
  return FlattenLines(Utf8ToGbk("<html><body><div class=\"nav\"><a href=\"/\">首页</a></div>" + open + rows +
                                close + "<div class=\"ft\">版权所有</div></body></html>"));
}

TEST(SpareGroup, RowsDateAuthorOrCountIsRead) {
  struct Case {
    const char* name;
    std::string page;
    std::vector<std::string> spare;  // UTF-8, newest first; empty: no spare group
  };
  const auto discuz = [](int i) {
    const std::string t = N(5000 + i);
    return "<tbody id=\"normalthread_" + t + "\"><tr><th><a href=\"thread-" + t +
           "-1-1.html\" class=\"xst\">" + Title(i) + "</a>" +
           (i % 3 == 0 ? "<span class=\"tps\">...<a href=\"thread-" + t + "-2-1.html\">2</a></span>" : "") +
           "</th><td class=\"by\"><cite><a href=\"space-uid-" + N(i) + ".html\">网友" + N(i) +
           "</a></cite><em><span>2024-5-" + N(i + 10) + "</span></em></td><td class=\"num\">" + N(i * 7) +
           "</td></tr></tbody>";
  };
  const auto cards = [](int i) {
    return "<div class=\"card\"><div class=\"img\"><img src=\"/i/" + N(i) +
           ".jpg\"></div><div class=\"body\">"
           "<h3><a href=\"/p/" +
           N(300 + i) + ".html\">" + Title(i) + "</a></h3><p>今天的路线说明，" + std::string(60, 'x') +
           "</p><div class=\"meta\"><span>" + N(i * 5) + " 分钟前</span></div></div></div>";
  };
  const auto counts = [](int i) {
    return "<li><a href=\"/t/" + N(700 + i) + "\">" + Title(i) + "</a> <span class=\"n\">" + N(i * 3) +
           "</span></li>";
  };
  const auto bare = [](int i) { return "<li><a href=\"/t/" + N(700 + i) + "\">" + Title(i) + "</a></li>"; };
  const auto same = [](int i) {
    return "<li><a href=\"/t/" + N(700 + i) + "\">" + Title(i) + "</a><em>回复</em></li>";
  };
  std::vector<std::string> dates;
  std::vector<std::string> ago;
  std::vector<std::string> replies;
  for (int i = 8; i >= 1; --i) {
    dates.push_back("2024-5-" + N(i + 10));
    ago.push_back(N(i * 5) + " 分钟前");
    replies.push_back(N(i * 3));
  }
  const Case cases[] = {
      {"board rows: the date past the author and the page links",
       Page("<table id=\"threadlist\">", "</table>", discuz), dates},
      {"cards of nested divs: the time ago, not the excerpt", Page("<div class=\"list\">", "</div>", cards),
       ago},
      {"a count after each title", Page("<ul class=\"t\">", "</ul>", counts), replies},
      {"nothing after the titles", Page("<ul class=\"t\">", "</ul>", bare), {}},
      {"the same word after every title", Page("<ul class=\"t\">", "</ul>", same), {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const propose::Proposals p = propose::ProposeSchemes(c.page, "http://bbs.example.cn/list/");
    ASSERT_FALSE(p.candidates.empty());
    const propose::ProposedScheme& best = p.candidates.front();
    ASSERT_EQ(best.articles.size(), 8u) << best.regular;
    // The pass stores GroupText(hit, oindex) beside each article.
    std::vector<std::string> spare;
    if (!best.oindex.empty()) {
      for (const Hit& hit : propose::RunFirstPass(best, c.page, nullptr).hits)
        spare.push_back(GbkToUtf8(GroupText(hit, ToInteger(best.oindex))));
    }
    EXPECT_EQ(spare, c.spare) << best.regular;
  }
}

}  // namespace
}  // namespace qw
