// Pages that trip a proposal up: pinned threads, every form of relative link, "&amp;", odd attribute
// quoting and letter case, links that wrap markup, a thread linked three times in its row, markup inside
// scripts and comments, GBK characters whose second byte is a sign of the expression language.

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "extract/collect_scheme.h"
#include "extract/pipeline.h"
#include "propose/propose.h"
#include "text/encoding.h"
#include "text/gbk_text.h"

namespace qw {
namespace {

using propose::Proposals;
using propose::ProposeSchemes;

// n rows made by row(i) for i = n down to 1, between a page's head and foot (UTF-8, converted to GBK).
std::string Page(const std::string& list, int n, const std::function<std::string(int)>& row,
                 const std::string& foot = "</ul>") {
  std::string rows;
  for (int i = n; i >= 1; --i) rows += row(i);
  return Utf8ToGbk(
      "<html><head><title>列表</title></head><body><div class=\"nav\"><a href=\"/\">首页</a> "
      "<a href=\"/about.html\">关于</a></div>" +
      list + rows + foot + "<div class=\"ft\">版权</div></body></html>");
}

std::string N(int i) { return std::to_string(i); }
std::string Title(int i) { return "第" + N(i) + "篇文章的标题在这里"; }

struct Case {
  const char* name;
  std::string page;  // GBK
  std::string address;
  std::vector<std::string> urls;  // the best candidate's, in page order
  int type;
};

std::vector<std::string> Urls(const std::string& pattern, std::vector<int> ids) {
  std::vector<std::string> urls;
  for (int i : ids) {
    std::string u = pattern;
    u.replace(u.find('#'), 1, N(i));
    urls.push_back(u);
  }
  return urls;
}

std::vector<Case> Cases() {
  std::vector<Case> cases;
  const std::vector<int> five{5, 4, 3, 2, 1};
  const auto li = [](const std::string& href) {
    return [href](int i) {
      std::string h = href;
      h.replace(h.find('#'), 1, N(i));
      return "<li><a href=\"" + h + "\">" + Title(i) + "</a></li>";
    };
  };
  {
    // Navigation with long captions (a drawer and a drop-down of products, more links than the list has)
    // loses to five articles in the main content, each under a heading with a date.
    std::string menus = "<div class=\"mobile-drawer\"><ul>";
    for (int i = 1; i <= 12; ++i)
      menus +=
          "<li><a href=\"/solutions/s" + N(i) + "\">面向第" + N(i) + "个行业的整体解决方案与服务</a></li>";
    menus += "</ul></div><header><ul class=\"dropdown-menu\">";
    for (int i = 1; i <= 9; ++i)
      menus += "<li><a href=\"/products/p" + N(i) + "\">第" + N(i) + "类产品的平台概览和价格说明</a></li>";
    std::string rows;
    for (int i = 5; i >= 1; --i) {
      rows += "<div class=\"teaser\"><h3><a href=\"/blog/post-" + N(i) + "\">" + Title(i) +
              "</a></h3><time>2024-05-0" + N(i) + "</time></div>";
    }
    cases.push_back({"menus lose to headed rows",
                     Utf8ToGbk("<html><body>" + menus + "</ul></header><main><div class=\"posts\">" + rows +
                               "</div></main></body></html>"),
                     "https://corp.example/blog", Urls("https://corp.example/blog/post-#", five), 8});
  }
  cases.push_back({"relative", Page("<ul class=\"list\">", 5, li("thread-#.html")),
                   "http://bbs.example/sub/forum-2.html", Urls("http://bbs.example/sub/thread-#.html", five),
                   8});
  cases.push_back({"dot relative", Page("<ul class=\"list\">", 5, li("./a/#.html")),
                   "http://x.example/b/list.html", Urls("http://x.example/b/a/#.html", five), 8});
  cases.push_back({"parent relative", Page("<ul class=\"list\">", 5, li("../../a/#.html")),
                   "http://x.example/b/c/d/list.html", Urls("http://x.example/b/a/#.html", five), 8});
  cases.push_back({"root relative", Page("<ul class=\"list\">", 5, li("/news/#.html")),
                   "https://x.example/b/list", Urls("https://x.example/news/#.html", five), 8});
  cases.push_back({"scheme relative", Page("<ul class=\"list\">", 5, li("//cdn.x.example/n/#.html")),
                   "https://x.example/", Urls("https://cdn.x.example/n/#.html", five), 8});
  cases.push_back(
      {"ampersands", Page("<ul class=\"list\">", 5, li("viewthread.php?tid=#&amp;extra=page%3D1")),
       "http://bbs.example/", Urls("http://bbs.example/viewthread.php?tid=#&extra=page%3D1", five), 8});
  cases.push_back({"unquoted upper case",
                   Page(
                       "<TABLE>", 5,
                       [](int i) {
                         return "<TR><TD><A HREF=show.asp?id=" + N(i) + " TARGET=_blank>" + Title(i) +
                                "</A></TD></TR>";
                       },
                       "</TABLE>"),
                   "http://old.example/news/", Urls("http://old.example/news/show.asp?id=#", five), 8});
  cases.push_back({"single quotes, attributes in any order",
                   Page("<ul class='list'>", 5,
                        [](int i) {
                          return "<li><a target='_blank' class='t' href='/p/" + N(i) +
                                 ".html' data-x='{\"a\":1}'>" + Title(i) + "</a></li>";
                        }),
                   "http://x.example/", Urls("http://x.example/p/#.html", five), 8});
  cases.push_back({"one hit per article",
                   Page(
                       "<table id=\"threads\">", 5,
                       [](int i) {
                         const std::string t = "thread-" + N(i) + "-1-1.html";
                         return "<tr><td><a href=\"" + t + "\"><img src=\"new.gif\"></a></td><th><a href=\"" +
                                t + "\" class=\"xst\">" + Title(i) + "</a> <a href=\"thread-" + N(i) +
                                "-3-1.html\">3</a></th><td><a href=\"" + t + "\" class=\"num\">" + N(i * 7) +
                                "</a></td></tr>";
                       },
                       "</table>"),
                   "http://bbs.example/", Urls("http://bbs.example/thread-#-1-1.html", five), 8});
  cases.push_back(
      {"markup in scripts and comments",
       Page(
           "<script>var t='<ul class=\"list\"><li><a href=\"/n/900.html\">脚本里的标题很长很长</a></li>"
           "<li><a href=\"/n/901.html\">脚本里的标题很长很长</a></li><li><a href=\"/n/902.html\">脚本里的标题"
           "很长很长</a></li></ul>';</script><!-- <li><a href=\"/n/903.html\">注释里的标题很长很长</a></li>"
           "<li><a href=\"/n/904.html\">注释里的标题很长很长</a></li><li><a href=\"/n/905.html\">注释里的</a>"
           "</li> --><ul class=\"list\">",
           5, li("/n/#.html")),
       "http://x.example/", Urls("http://x.example/n/#.html", five), 8});
  cases.push_back({"ids past 32 bits", Page("<ul class=\"list\">", 5, li("/p/888888888#")),
                   "https://x.example/", Urls("https://x.example/p/888888888#", five), kNewestOnTop});
  cases.push_back({"oldest first",
                   Page(
                       "<ol id=\"log\">", 5,
                       [](int i) {
                         return "<li><a href=\"/c/" + std::string(1, static_cast<char>('f' - i)) +
                                "-notes.html\">" + Title(i) + "</a> 2024-0" + N(6 - i) + "-01</li>";
                       },
                       "</ol>"),
                   "https://x.example/",
                   {"https://x.example/c/a-notes.html", "https://x.example/c/b-notes.html",
                    "https://x.example/c/c-notes.html", "https://x.example/c/d-notes.html",
                    "https://x.example/c/e-notes.html"},
                   kNewestAtBottom});
  // Every row dated the same day says nothing of the order: the newest stays on top.
  cases.push_back({"one date on every row",
                   Page(
                       "<ol id=\"log\">", 5,
                       [](int i) {
                         return "<li><a href=\"/c/" + std::string(1, static_cast<char>('a' + i)) +
                                "-notes.html\">" + Title(i) + "</a> 2024-05-01</li>";
                       },
                       "</ol>"),
                   "https://x.example/",
                   {"https://x.example/c/f-notes.html", "https://x.example/c/e-notes.html",
                    "https://x.example/c/d-notes.html", "https://x.example/c/c-notes.html",
                    "https://x.example/c/b-notes.html"},
                   kNewestOnTop});
  // A row pinned by the word 置顶 in its text alone, no mark in its markup; and one above no more than three
  // rows of the list.
  cases.push_back(
      {"pinned by its text alone",
       Page("<ul class=\"list\"><li><a href=\"/n/99.html\">[置顶] 本版规则必读</a></li>", 5, li("/n/#.html")),
       "http://x.example/", Urls("http://x.example/n/#.html", five), 8});
  cases.push_back({"pinned by 固顶",
                   Page("<ul class=\"list\"><li><font color=red>[固顶]</font> <a "
                        "href=\"/n/99.html\">本版规则必读</a></li>",
                        5, li("/n/#.html")),
                   "http://x.example/", Urls("http://x.example/n/#.html", five), 8});
  cases.push_back(
      {"pinned above three rows",
       Page("<ul class=\"list\"><li><a href=\"/n/99.html\">[置顶] 本版规则必读</a></li>", 3, li("/n/#.html")),
       "http://x.example/", Urls("http://x.example/n/#.html", {3, 2, 1}), 8});
  {
    // Discuz: pinned threads, a separator, then the board's own threads.
    std::string rows;
    for (int t : {90, 91}) {
      rows += "<tbody id=\"stickthread_" + N(t) + "\"><tr><th><img src=\"pin_1.gif\"><a href=\"thread-" +
              N(t) + "-1-1.html\" class=\"s xst\">" + Title(t) + "</a></th></tr></tbody>";
    }
    rows += "<tbody id=\"separatorline\"><tr><th>版块主题</th></tr></tbody>";
    for (int t = 5; t >= 1; --t) {
      rows += "<tbody id=\"normalthread_" + N(t) + "\"><tr><th><a href=\"thread-" + N(t) +
              "-1-1.html\" class=\"s xst\">" + Title(t) + "</a></th></tr></tbody>";
    }
    cases.push_back(
        {"pinned before the separator",
         Utf8ToGbk("<html><body><table id=\"threadlisttableid\">" + rows + "</table></body></html>"),
         "http://bbs.example/", Urls("http://bbs.example/thread-#-1-1.html", five), 8});
  }
  // The whole list, wherever its links lead: a river over three sections' folders, stories each on its own
  // site (no page address to tell the site's own links apart), a highlighted title with a class of its own.
  {
    const char* sections[] = {"security", "ai", "games", "ai", "security"};
    cases.push_back(
        {"articles of three sections",
         Page("<ul class=\"river\">", 5,
              [&](int i) {
                return "<li><a href=\"/" + std::string(sections[i - 1]) + "/2024/05/story-" +
                       std::string(1, static_cast<char>('a' + i)) + "/\">" + Title(i) + "</a></li>";
              }),
         "https://news.example/",
         {"https://news.example/security/2024/05/story-f/", "https://news.example/ai/2024/05/story-e/",
          "https://news.example/games/2024/05/story-d/", "https://news.example/ai/2024/05/story-c/",
          "https://news.example/security/2024/05/story-b/"},
         kNewestOnTop});
    cases.push_back({"stories each on its own site",
                     Page("<ol class=\"stories\">", 5,
                          [&](int i) {
                            return "<li><a href=\"https://site" + N(i) + ".example.org/post\">" + Title(i) +
                                   "</a></li>";
                          }),
                     "",
                     {"https://site5.example.org/post", "https://site4.example.org/post",
                      "https://site3.example.org/post", "https://site2.example.org/post",
                      "https://site1.example.org/post"},
                     kNewestOnTop});
    cases.push_back({"a highlighted title",
                     Page("<ul class=\"list\">", 5,
                          [](int i) {
                            return "<li><a href=\"/n/" + N(i) + ".html\" class=\"" +
                                   (i == 3 ? "title hot" : "title") + "\">" + Title(i) + "</a></li>";
                          }),
                     "http://x.example/", Urls("http://x.example/n/#.html", five), 8});
  }
  // Addresses of which some write "&amp;" where others write nothing: each "&" read as a browser reads it.
  cases.push_back({"some addresses writing &amp;",
                   Page("<ul class=\"hot\">", 5,
                        [](int i) {
                          const std::string query =
                              i % 2 ? "?q=t" + N(i) + "&amp;src=" + N(i * 3) : "?q=t" + N(i);
                          return "<li><a href=\"https://s" + N(i) + ".example.com/find" + query + "\">" +
                                 Title(i) + "</a></li>";
                        }),
                   "https://hot.example/",
                   {"https://s5.example.com/find?q=t5&src=15", "https://s4.example.com/find?q=t4",
                    "https://s3.example.com/find?q=t3&src=9", "https://s2.example.com/find?q=t2",
                    "https://s1.example.com/find?q=t1&src=3"},
                   kNewestOnTop});
  // A file name joining the day and the article's number: the number is its id.
  cases.push_back({"a day and a number in the file name",
                   Page("<ul class=\"notices\">", 5,
                        [](int i) {
                          return "<li><a href=\"./202405/t202405" + N(10 + i) + "_" + N(8123000 + i * 7) +
                                 ".html\">" + Title(i) + "</a></li>";
                        }),
                   "http://gov.example/tzgg/index.html",
                   {"http://gov.example/tzgg/202405/t20240515_8123035.html",
                    "http://gov.example/tzgg/202405/t20240514_8123028.html",
                    "http://gov.example/tzgg/202405/t20240513_8123021.html",
                    "http://gov.example/tzgg/202405/t20240512_8123014.html",
                    "http://gov.example/tzgg/202405/t20240511_8123007.html"},
                   kRisingId});
  {
    // Twenty notices without ids, two of them reading alike (not the newest): still a list to watch on top.
    std::vector<std::string> urls;
    for (int i = 20; i >= 1; --i)
      urls.push_back("http://x.example/n/" + std::string(1, static_cast<char>('a' + i)) + ".html");
    cases.push_back({"two notices reading alike",
                     Page("<ul class=\"list\">", 20,
                          [](int i) {
                            return "<li><a href=\"/n/" + std::string(1, static_cast<char>('a' + i)) +
                                   ".html\">" + Title(i == 3 ? 9 : i) + "</a></li>";
                          }),
                     "http://x.example/", urls, kNewestOnTop});
  }
  // The newest article under a larger heading than the others.
  cases.push_back({"the first article under a larger heading",
                   Page(
                       "<div class=\"list\">", 5,
                       [](int i) {
                         const std::string h = i == 5 ? "h2" : "h3";
                         return "<div class=\"item\"><" + h + "><a href=\"/a/" + N(i) + ".html\">" +
                                Title(i) + "</a></" + h + "><p>摘要</p></div>";
                       },
                       "</div>"),
                   "http://x.example/", Urls("http://x.example/a/#.html", five), 8});
  // A school's news list linking one article to another site, whole: one template writes one form of
  // address, so its own articles are offered, rather than nothing.
  cases.push_back({"one article written whole, on another site",
                   Page("<ul class=\"news\">", 5,
                        [](int i) {
                          const std::string href = i == 2 ? "https://mp.example-wx.com/s/Ab" + N(i)
                                                          : "info/1021/" + N(3000 + i) + ".htm";
                          return "<li><a href=\"" + href + "\">" + Title(i) + "</a></li>";
                        }),
                   "https://www.example.edu.cn/xwzx.htm",
                   Urls("https://www.example.edu.cn/info/1021/300#.htm", {5, 4, 3, 1}), 8});
  {
    // Posts under a heading per month, three lists of three: the nine, not one month's three.
    std::string months;
    for (int m = 3; m >= 1; --m) {
      months += "<h2>" + N(m) + "月</h2><ul class=\"posts\">";
      for (int d = 3; d >= 1; --d) {
        const int i = m * 3 + d - 3;
        months += "<li><a href=\"/p/" + N(100 + i) + ".html\">" + Title(i) + "</a></li>";
      }
      months += "</ul>";
    }
    cases.push_back({"posts under a heading per month",
                     Utf8ToGbk("<html><body><div class=\"archive\">" + months + "</div></body></html>"),
                     "http://blog.example/",
                     Urls("http://blog.example/p/10#.html", {9, 8, 7, 6, 5, 4, 3, 2, 1}), 8});
  }
  {
    // Each story's points and comments in the row below its title's: the titles, not titles and comment
    // counts together.
    std::string rows;
    for (int i = 5; i >= 1; --i) {
      rows += "<tr class=\"story\"><td class=\"title\"><a href=\"https://site" + N(i) +
              ".example.org/post\">" + Title(i) + "</a></td></tr><tr><td class=\"sub\">" + N(i * 11) +
              " points <a href=\"item?id=" + N(700 + i) + "\">" + N(i * 3) + " comments</a></td></tr>";
    }
    cases.push_back({"comment lines below the titles",
                     Utf8ToGbk("<html><body><table class=\"items\">" + rows + "</table></body></html>"),
                     "https://agg.example/",
                     {"https://site5.example.org/post", "https://site4.example.org/post",
                      "https://site3.example.org/post", "https://site2.example.org/post",
                      "https://site1.example.org/post"},
                     kNewestOnTop});
  }
  {
    // A book's chapters, oldest first, their ids rising down the list: compared by id, or, where the
    // addresses carry none, by the last chapter's title at the bottom.
    std::string byId;
    std::string bySlug;
    for (int i = 1; i <= 5; ++i) {
      const std::string title = "第" + N(i) + "章 山" + std::string(1, static_cast<char>('a' + i));
      byId += "<dd><a href=\"/b/7/" + N(5000 + i * 3) + ".html\">" + title + "</a></dd>";
      bySlug += "<dd><a href=\"/b/7/ch-" + std::string(1, static_cast<char>('a' + i)) + ".html\">" + title +
                "</a></dd>";
    }
    cases.push_back({"chapters by rising ids",
                     Utf8ToGbk("<html><body><div id=\"list\"><dl>" + byId + "</dl></div></body></html>"),
                     "http://book.example/b/7/",
                     {"http://book.example/b/7/5003.html", "http://book.example/b/7/5006.html",
                      "http://book.example/b/7/5009.html", "http://book.example/b/7/5012.html",
                      "http://book.example/b/7/5015.html"},
                     kRisingId});
    cases.push_back({"chapters without ids",
                     Utf8ToGbk("<html><body><div id=\"list\"><dl>" + bySlug + "</dl></div></body></html>"),
                     "http://book.example/b/7/",
                     {"http://book.example/b/7/ch-b.html", "http://book.example/b/7/ch-c.html",
                      "http://book.example/b/7/ch-d.html", "http://book.example/b/7/ch-e.html",
                      "http://book.example/b/7/ch-f.html"},
                     kNewestAtBottom});
  }
  {
    // GBK characters whose second byte is "\" (0x5C) or "|" (0x7C): in the fixed part of the addresses and in
    // the titles.
    const std::string backslash = "\xB0\x5C";
    const std::string bar = "\xB0\x7C";
    std::string rows;
    for (int i = 5; i >= 1; --i) {
      rows += "<li><a href=\"/" + backslash + bar + "/" + N(i) + ".html\">" + backslash +
              Utf8ToGbk(Title(i)) + bar + "</a></li>";
    }
    Case c{"second bytes that are signs",
           "<html><body><ul class=\"list\">" + rows + "</ul></body></html>",
           "http://x.example/",
           {},
           8};
    for (int i = 5; i >= 1; --i)
      c.urls.push_back("http://x.example/" + backslash + bar + "/" + N(i) + ".html");
    cases.push_back(c);
  }
  return cases;
}

TEST(ProposeCases, BestCandidateCollectsTheList) {
  for (const Case& c : Cases()) {
    SCOPED_TRACE(c.name);
    const Proposals p = ProposeSchemes(FlattenLines(c.page), c.address);
    ASSERT_EQ(p.outcome, Proposals::kFound);
    ASSERT_FALSE(p.candidates.empty());
    const propose::ProposedScheme& best = p.candidates.front();
    std::vector<std::string> urls;
    for (const propose::ProposedArticle& a : best.articles) {
      urls.push_back(a.url);
      EXPECT_EQ(a.title.find_first_of("<>"), std::string::npos) << a.title;
    }
    EXPECT_EQ(urls, c.urls) << best.regular;
    EXPECT_EQ(best.type, c.type) << best.regular;
    EXPECT_EQ(propose::FirstPassArticles(best, FlattenLines(c.page)), best.articles);
  }
}

TEST(ProposeCases, TitlesAsTheListShowsThem) {
  // A link that holds only a picture: its title attribute. A quote in a title stays.
  const std::string page = Page(
      "<div class=\"grid\">", 4,
      [](int i) {
        return "<div class=\"cell\"><a href=\"/v/" + N(i) + "\" title=\"视频" + N(i) +
               "：It's &quot;good&quot;\"><img src=\"" + N(i) + ".jpg\"></a></div>";
      },
      "</div>");
  const Proposals p = ProposeSchemes(page, "http://x.example/");
  ASSERT_FALSE(p.candidates.empty());
  EXPECT_EQ(p.candidates.front().articles.front().title, Utf8ToGbk("视频4：It's &quot;good&quot;"));

  // A title cut short in one row of five, whole in every link's title attribute: the attribute.
  const std::string cut = Page("<ul class=\"list\">", 5, [](int i) {
    const std::string whole = Title(i) + (i == 4 ? "以及下一步的工作安排和具体要求" : "");
    const std::string shown = i == 4 ? Title(i) + "以及下..." : whole;
    return "<li><a href=\"/a/" + N(i) + ".html\" title=\"" + whole + "\">" + shown + "</a></li>";
  });
  const Proposals c = ProposeSchemes(cut, "http://x.example/");
  ASSERT_FALSE(c.candidates.empty());
  EXPECT_EQ(c.candidates.front().articles[1].title, Utf8ToGbk(Title(4) + "以及下一步的工作安排和具体要求"));

  // A link around a label and the title: the title, not the label.
  const std::string labelled = Page("<ul class=\"list\">", 4, [](int i) {
    return "<li><a href=\"/a/" + N(i) + ".html\"><span class=\"tag\">头条</span>" + Title(i) + "</a></li>";
  });
  const Proposals q = ProposeSchemes(labelled, "http://x.example/");
  ASSERT_FALSE(q.candidates.empty());
  EXPECT_EQ(q.candidates.front().articles.front().title, Utf8ToGbk(Title(4)));
}

TEST(ProposeCases, SectionsJoinWhereTheirItemsMix) {
  // Items of other sections join a list of sections (a river under day headings) where they stand among its
  // items; not blocks that each hold one section's items (a portal's columns), nor the cells of a table's
  // rows, each row with a link of each kind in items written alike.
  const std::string words = "春夏秋冬东南西北山水风云雷电花草树木日月星辰江河湖海";  // 26, 3 bytes each
  const auto title = [&](int i) {
    return "关于" + words.substr(i % 26 * 3, 3) + words.substr(i * 11 % 26 * 3, 3) + "的第" + N(i) + "篇讨论";
  };
  const auto blocks = [&](bool mixed) {
    std::string page = "<div class=\"main\">";
    for (int b = 0; b < 3; ++b) {
      page += "<div class=\"day\"><h2>5月" + N(28 - b) + "日</h2><ul>";
      for (int i = 0; i < 6; ++i) {
        const int id = 900 - b * 10 - i;
        const std::string section(1, static_cast<char>('a' + (mixed ? id % 3 : b)));
        page += "<li><a href=\"/" + section + "/" + N(id) + ".html\">" + title(id) + "</a></li>";
      }
      page += "</ul></div>";
    }
    return Utf8ToGbk("<html><body>" + page + "</div></body></html>");
  };
  std::string table = "<table class=\"list\">";
  for (int i = 9; i >= 1; --i) {
    table += "<tr><td><div><span><a href=\"/t/" + N(i) + ".html\">" + title(i) +
             "</a></span><span><a href=\"/f/" + N(i % 4) + "/\">版块" + words.substr(i % 4 * 3, 3) +
             "</a></span><span><a href=\"/s/" + N(i) + "\">" + title(i + 20) + "</a></span></div></td></tr>";
  }
  const std::string cells = Utf8ToGbk("<html><body>" + table + "</table></body></html>");
  // The folder of an address: what tells a section's items from another's, a cell from another.
  const auto folder = [](const std::string& url) { return url.substr(0, url.find('/', 17)); };
  const auto folders = [&](const propose::ProposedScheme& c) {
    std::set<std::string> of;
    for (const propose::ProposedArticle& a : c.articles) of.insert(folder(a.url));
    return of.size();
  };
  for (const auto& [name, page, articles, sections] :
       {std::tuple{"mixed", blocks(true), 18u, 3u}, std::tuple{"one section a block", blocks(false), 6u, 1u},
        std::tuple{"cells of a row", cells, 9u, 1u}}) {
    SCOPED_TRACE(name);
    const Proposals p = ProposeSchemes(page, "http://x.example/");
    ASSERT_FALSE(p.candidates.empty());
    EXPECT_EQ(p.candidates.front().articles.size(), articles) << p.candidates.front().reason;
    EXPECT_EQ(folders(p.candidates.front()), sections);
    // Below it, no candidate mixes sections or kinds of cell, but for the three cells of one row as a list
    // of their own.
    for (std::size_t k = 1; k < p.candidates.size(); ++k) {
      if (folders(p.candidates[k]) > 1) {
        EXPECT_LE(p.candidates[k].articles.size(), 3u) << p.candidates[k].reason;
      }
    }
  }
}

TEST(ProposeCases, PagesWithoutAList) {
  EXPECT_EQ(ProposeSchemes("", "http://x.example/").outcome, Proposals::kEmptyPage);
  EXPECT_EQ(
      ProposeSchemes(
          "<html><body><p>Nothing to see</p><a href=\"/a\">one</a> <a href=\"/b\">two</a></body></html>",
          "http://x.example/")
          .outcome,
      Proposals::kNothingRepeats);
  std::string deep = "<html><body>";
  for (int i = 0; i < 6000; ++i) deep += "<div>";
  EXPECT_EQ(ProposeSchemes(deep, "http://x.example/").outcome, Proposals::kTooDeep);
  // Binary junk is no list either.
  std::string junk(4096, '\0');
  for (std::size_t i = 0; i < junk.size(); ++i) junk[i] = static_cast<char>((i * 131) % 256);
  EXPECT_NE(ProposeSchemes(junk, "http://x.example/").outcome, Proposals::kFound);
}

TEST(ProposeCases, LongOneLinePage) {
  // Several MiB on one line: a list of 3,000 rows among as much again of other markup.
  std::string page = "<!doctype html><html><body><div id=app><main class=feed>";
  for (int i = 3000; i >= 1; --i) {
    page += "<div class=card><a href=\"/item/" + N(100000 + i) + "\" class=card-link><h3>" +
            Utf8ToGbk(Title(i)) + "</h3></a><p>" + std::string(600, 'x') + "</p><a href=\"/u/" + N(i % 50) +
            "\">u</a></div>";
  }
  page += "</main></div></body></html>";
  ASSERT_GT(page.size(), 2u << 20);
  const Proposals p = ProposeSchemes(page, "https://x.example/");
  ASSERT_FALSE(p.candidates.empty());
  EXPECT_EQ(p.candidates.front().articles.size(), 3000u);
  EXPECT_EQ(p.candidates.front().articles.front().url, "https://x.example/item/103000");
}

TEST(ProposeCases, FieldsSurviveTheEditor) {
  // Bytes no character decodes from, in the list's class and in its addresses: the editor's fields would
  // give them back as "?", and the scheme saved from them would find nothing.
  std::string page = Page("<ul class=\"list~odd~\">", 5, [&](int i) {
    return "<li><a href=\"/n~odd~/" + N(i) + ".html\">" + Title(i) + "</a></li><li><a href=\"/a/" + N(i) +
           ".html\">" + Title(i + 10) + "</a></li>";
  });
  for (std::size_t at = page.find("~odd~"); at != std::string::npos; at = page.find("~odd~"))
    page.replace(at, 5, "\xFF");
  const Proposals p = ProposeSchemes(FlattenLines(page), "http://x.example/");
  ASSERT_FALSE(p.candidates.empty());
  for (const propose::ProposedScheme& c : p.candidates) {
    for (const std::string& field : {c.before, c.after, c.regular, c.buquan}) {
      EXPECT_EQ(Utf8ToGbk(GbkToUtf8(field)), field);
    }
  }
}

}  // namespace
}  // namespace qw
