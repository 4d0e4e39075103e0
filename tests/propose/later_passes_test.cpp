// Lists whose proposal a first pass alone would prove but whose later passes fail: pinned rows, a class named
// "top", numbers in the addresses that never rise (positions, other sites' ids, ids near the 32-bit limit), a
// "latest" column repeating the list. Each page is followed by its next state as the site would write it,
// and the best candidate's passes run over both with the real pass.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "extract/pipeline.h"
#include "propose/corpus.h"
#include "propose/propose.h"
#include "text/encoding.h"

namespace qw {
namespace {

std::string N(long long i) { return std::to_string(i); }
// Titles that carry no number, with letters for the address words: no title or address repeats another.
std::string Word(int i) { return std::string(1, static_cast<char>('a' + i % 26)) + "walk" + N(i); }
std::string Title(int i) {
  return "关于" + std::string(i % 2 ? "春季" : "秋季") + "出游路线的讨论之" + Word(i);
}
// 1 to 99 as a book numbers its chapters: 十三, 二十一.
std::string ZhNumber(int i) {
  static const char* const kDigits[] = {"", "一", "二", "三", "四", "五", "六", "七", "八", "九"};
  if (i < 10) return kDigits[i];
  return std::string(i >= 20 ? kDigits[i / 10] : "") + "十" + kDigits[i % 10];
}

struct State {
  std::string page;  // GBK, flattened
};

// A page: whatever `pinned` holds, then the rows for the articles listed newest first, then `foot`.
State Page(const std::string& pinned, const std::vector<int>& articles,
           const std::function<std::string(int, int)>& row, const std::string& foot = "") {
  std::string rows;
  for (std::size_t k = 0; k < articles.size(); ++k) rows += row(articles[k], static_cast<int>(k) + 1);
  return {FlattenLines(
      Utf8ToGbk("<html><head><title>讨论区</title></head><body><div class=\"nav\"><a href=\"/\">首页</a> "
                "<a href=\"/rules.html\">版规</a></div><div class=\"main\"><ul class=\"threads\">" +
                pinned + rows + "</ul>" + foot + "</div><div class=\"ft\">版权所有</div></body></html>"))};
}

struct Case {
  const char* name;
  std::string address;
  State before;
  State after;                                // one more article, where this site puts it
  std::pair<std::string, std::string> added;  // title and address, UTF-8
};

std::vector<int> Newest(int top, int n) {
  std::vector<int> ids;
  for (int i = 0; i < n; ++i) ids.push_back(top - i);
  return ids;
}
std::vector<int> With(int newest, std::vector<int> ids) {
  ids.insert(ids.begin(), newest);
  return ids;
}

std::vector<Case> Cases() {
  std::vector<Case> cases;
  const std::string site = "http://bbs.example/";
  const auto slugRow = [](int i, int) {
    return "<li><a href=\"/p/" + Word(i) + ".html\">" + Title(i) + "</a> <span>2024-05-01</span></li>";
  };
  const std::vector<int> eight = Newest(20, 8);
  const std::pair<std::string, std::string> slug21{Title(21), site + "p/" + Word(21) + ".html"};
  for (const auto& [name, pin] : std::vector<std::pair<const char*, std::string>>{
           {"a [公告] label",
            "<li><span>[公告]</span><a href=\"/p/rules.html\">本版发帖须知与规则说明</a></li>"},
           {"精华", "<li><a href=\"/p/best.html\">本版历年精选合集汇总</a> <em>精华</em></li>"},
           {"an icon-ding icon",
            "<li><i class=\"icon-ding\"></i><a href=\"/p/rules.html\">本版发帖须知与规则说明</a></li>"},
           {"a sticky class",
            "<li class=\"sticky\"><a href=\"/p/rules.html\">本版发帖须知与规则说明</a></li>"},
       }) {
    cases.push_back({name, site, Page(pin, eight, slugRow), Page(pin, With(21, eight), slugRow), slug21});
  }
  // The newest article's row carries "top": it is no pinned row, and the next comes above it.
  const auto topRow = [&](int i, int k) {
    return k == 1 ? "<li class=\"item top\">" + slugRow(i, k).substr(4) : slugRow(i, k);
  };
  cases.push_back(
      {"a class named top", site, Page("", eight, topRow), Page("", With(21, eight), topRow), slug21});
  // Row positions beside a word: every row's position moves down as an article comes.
  const auto positionRow = [](int i, int k) {
    return "<li><a href=\"/read.php?s=" + Word(i) + "&amp;pos=" + N(k) + "\">" + Title(i) + "</a></li>";
  };
  cases.push_back({"positions",
                   site,
                   Page("", eight, positionRow),
                   Page("", With(21, eight), positionRow),
                   {Title(21), site + "read.php?s=" + Word(21) + "&pos=1"}});
  // Positions after the article's own id.
  const auto idAndPosition = [](int i, int k) {
    return "<li><a href=\"/view.php?id=" + N(8800 + i) + "&amp;pos=" + N(k) + "\">" + Title(i) + "</a></li>";
  };
  cases.push_back({"an id, then positions",
                   site,
                   Page("", eight, idAndPosition),
                   Page("", With(21, eight), idAndPosition),
                   {Title(21), site + "view.php?id=" + N(8821) + "&pos=1"}});
  // A link list: each link to another site, whose numbers say nothing of which is newer.
  const auto otherSites = [](int i, int) {
    return "<li><a href=\"https://" + Word(i) + ".example.net/story/" + N((i * 7919) % 9000 + 100) + "\">" +
           Title(i) + "</a></li>";
  };
  cases.push_back({"other sites",
                   site,
                   Page("", eight, otherSites),
                   Page("", With(21, eight), otherSites),
                   {Title(21), "https://" + Word(21) + ".example.net/story/" + N((21 * 7919) % 9000 + 100)}});
  // Ids just under 2^31: the next ones pass it.
  const auto highIds = [](int i, int) {
    return "<li><a href=\"/t/" + N(2147483600LL + i) + ".html\">" + Title(i) + "</a></li>";
  };
  cases.push_back({"ids near 2^31",
                   site,
                   Page("", eight, highIds),
                   Page("", With(21, eight), highIds),
                   {Title(21), site + "t/" + N(2147483621LL) + ".html"}});
  // A "latest" column in the same markup, repeating the newest three.
  const auto latest = [&](const std::vector<int>& ids) {
    std::string side = "<div class=\"side\"><h3>最新</h3><ul class=\"threads\">";
    for (int k = 0; k < 3; ++k) side += slugRow(ids[static_cast<std::size_t>(k)], k + 1);
    return side + "</ul></div>";
  };
  cases.push_back({"a latest column", site, Page("", eight, slugRow, latest(eight)),
                   Page("", With(21, eight), slugRow, latest(With(21, eight))), slug21});
  // The same, inside the list's own markup, on a list judged by its ids.
  const auto idRow = [](int i, int) {
    return "<li><a href=\"/t/" + N(300 + i) + ".html\">" + Title(i) + "</a></li>";
  };
  const auto inList = [&](const std::vector<int>& ids) {
    State s = Page("", ids, idRow);
    std::string rows = "<li class=\"hd\">最新</li>";
    for (int k = 0; k < 3; ++k) rows += idRow(ids[static_cast<std::size_t>(k)], k + 1);
    s.page.insert(s.page.find("</ul>"), Utf8ToGbk(rows));
    return s;
  };
  cases.push_back({"latest rows in the list",
                   site,
                   inList(eight),
                   inList(With(21, eight)),
                   {Title(21), site + "t/321.html"}});

  // Lists that grow at the bottom: a book's chapters, oldest first, the next one added below the last.
  const std::vector<int> chapters{13, 14, 15, 16, 17, 18, 19, 20};
  std::vector<int> grown = chapters;
  grown.push_back(21);
  const auto chapter = [](int i) { return "第" + ZhNumber(i) + "章 " + Word(i); };
  const auto byId = [&](int i, int) {
    return "<li><a href=\"/book/7/" + N(5000 + i * 3) + ".html\">" + chapter(i) + "</a></li>";
  };
  cases.push_back({"chapters by rising ids",
                   site,
                   Page("", chapters, byId),
                   Page("", grown, byId),
                   {chapter(21), site + "book/7/5063.html"}});
  // Ids rising down a list with no dates and no chapter numbers: oldest first all the same.
  const auto risingRow = [](int i, int) {
    return "<li><a href=\"/t/" + N(300 + i * 7) + ".html\">" + Title(i) + "</a></li>";
  };
  cases.push_back({"ids rising down the list",
                   site,
                   Page("", chapters, risingRow),
                   Page("", grown, risingRow),
                   {Title(21), site + "t/447.html"}});
  // Chapter numbers for ids, 1, 2, 3 ... as row positions would be: the titles count up with them.
  const std::vector<int> first{1, 2, 3, 4, 5, 6, 7, 8};
  const auto numbered = [&](int i, int) {
    return "<li><a href=\"/book/7/" + N(i) + ".html\">" + chapter(i) + "</a></li>";
  };
  cases.push_back({"chapters numbered from 1",
                   site,
                   Page("", first, numbered),
                   Page("", {1, 2, 3, 4, 5, 6, 7, 8, 9}, numbered),
                   {chapter(9), site + "book/7/9.html"}});
  const auto bySlug = [&](int i, int) {
    return "<li><a href=\"/book/7/" + Word(i) + ".html\">" + chapter(i) + "</a></li>";
  };
  cases.push_back({"chapters without ids",
                   site,
                   Page("", chapters, bySlug),
                   Page("", grown, bySlug),
                   {chapter(21), site + "book/7/" + Word(21) + ".html"}});
  // The newest three chapters above the list, newest first, in the list's own markup: the next chapter
  // comes on top of them and below the last.
  const auto newestAbove = [&](const std::vector<int>& ids) {
    std::string rows = "<li class=\"hd\">最新章节</li>";
    for (std::size_t k = ids.size(); k-- > ids.size() - 3;) rows += byId(ids[k], 0);
    State s = Page("", ids, byId);
    s.page.insert(s.page.find(Utf8ToGbk(byId(ids.front(), 0))),
                  Utf8ToGbk(rows + "<li class=\"hd\">正文</li>"));
    return s;
  };
  cases.push_back({"the newest chapters above the list",
                   site,
                   newestAbove(chapters),
                   newestAbove(grown),
                   {chapter(21), site + "book/7/5063.html"}});

  // A project's releases named by words, each address naming the release by its title: the next release's
  // address names the next title, and the title marker is found in neither address.
  const auto release = [](int i, int) {
    return "<li><h2><a href=\"/app/releases/tag/" + Word(i) + "\">" + Word(i) + "</a></h2><p>" + Title(i) +
           "</p></li>";
  };
  cases.push_back({"titles the addresses name",
                   site,
                   Page("", eight, release),
                   Page("", With(21, eight), release),
                   {Word(21), site + "app/releases/tag/" + Word(21)}});
  return cases;
}

TEST(LaterPasses, BestCandidateStoresTheNextArticleOnce) {
  test::PagePasses passes;
  for (const Case& c : Cases()) {
    SCOPED_TRACE(c.name);
    const propose::Proposals p = propose::ProposeSchemes(c.before.page, c.address);
    ASSERT_FALSE(p.candidates.empty());
    const propose::ProposedScheme& best = p.candidates.front();
    EXPECT_EQ(best.articles.size(), 8u) << best.regular;
    const int id = passes.Add(best);
    EXPECT_EQ(passes.Pass(id, c.before.page).size(), 8u) << best.regular;
    const std::vector<std::pair<std::string, std::string>> added{{Utf8ToGbk(c.added.first), c.added.second}};
    EXPECT_EQ(passes.Pass(id, c.after.page), added) << best.regular << " type " << best.type;
    EXPECT_TRUE(passes.Pass(id, c.after.page).empty()) << best.regular;
  }
}

// A daily thread titled as the day before's: the next one is titled as the newest article. Judged by a title
// marker, the pass cuts the region off at the new thread's own title and never stores it; with ids it is
// stored as any other. Every candidate offered stores it exactly once.
TEST(LaterPasses, NextArticleTitledAsTheNewest) {
  const std::string site = "http://bbs.example/";
  const auto title = [](int i) {
    return i == 21 || i % 4 == 0 ? std::string("每日签到：今天你来了吗") : Title(i);
  };
  const std::vector<int> eight = Newest(20, 8);
  const struct {
    const char* name;
    std::function<std::string(int, int)> row;
    std::string added;  // the new thread's address
    bool offered;       // a candidate must be offered
  } cases[] = {
      {"ids",
       [&](int i, int) { return "<li><a href=\"/t/" + N(300 + i) + ".html\">" + title(i) + "</a></li>"; },
       site + "t/321.html", true},
      {"no ids",
       [&](int i, int) { return "<li><a href=\"/p/" + Word(i) + ".html\">" + title(i) + "</a></li>"; },
       site + "p/" + Word(21) + ".html", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const State before = Page("", eight, c.row);
    const State after = Page("", With(21, eight), c.row);
    const propose::Proposals p = propose::ProposeSchemes(before.page, site);
    if (c.offered) ASSERT_FALSE(p.candidates.empty());
    const std::vector<std::pair<std::string, std::string>> added{{Utf8ToGbk(title(21)), c.added}};
    for (const propose::ProposedScheme& candidate : p.candidates) {
      test::PagePasses passes;
      const int id = passes.Add(candidate);
      passes.Pass(id, before.page);
      EXPECT_EQ(passes.Pass(id, after.page), added) << candidate.regular << " type " << candidate.type;
    }
  }
}

}  // namespace
}  // namespace qw
