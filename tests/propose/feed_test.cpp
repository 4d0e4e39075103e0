// Feeds: a scheme over an RSS or Atom document's items, and the feeds a page announces offered among its
// candidates, those on another site never fetched. And what a page without a list of its own is told.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "propose/propose.h"
#include "propose/second_pass.h"
#include "text/encoding.h"

namespace qw {
namespace {

using propose::Proposals;
using propose::ProposeSchemes;

std::string N(int i) { return std::to_string(i); }

// An RSS 2.0 channel of n items, newest first: titles in CDATA (one with markup-like text), guid before link.
std::string Rss(int n) {
  std::string items;
  for (int i = n; i >= 1; --i) {
    items += "<item>\n  <guid isPermaLink=\"false\">tag:" + N(i) + "</guid>\n  <title><![CDATA[第" + N(i) +
             "帖 <讨论> 更新]]></title>\n  <link>https://bbs.example.cn/thread-" + N(i) +
             "-1-1.html</link>\n  <description><![CDATA[<a href=\"/x\">摘要</a>]]></description>\n</item>\n";
  }
  return Utf8ToGbk(
      "<?xml version=\"1.0\" encoding=\"gbk\"?>\n<rss version=\"2.0\"><channel><title>灌水区</title>"
      "<link>https://bbs.example.cn/forum-2-1.html</link>\n" +
      items + "</channel></rss>\n");
}

TEST(FeedProposal, RssAndAtomItemsAreTheArticles) {
  struct Case {
    const char* name;
    std::string page;
    std::vector<std::pair<std::string, std::string>> articles;  // UTF-8 title and address
  };
  std::string atom =
      "<?xml version=\"1.0\"?><!-- made by hand --><feed xmlns=\"http://www.w3.org/2005/Atom\">"
      "<title>Notes</title><link href=\"https://notes.example.org/\"/>";
  for (int i = 3; i >= 1; --i) {
    // The replies link comes first, the article's own after it, attributes in any order.
    atom += "<entry><id>urn:n:" + N(i) + "</id><title type=\"html\">Note number " + N(i) +
            "</title><link rel=\"replies\" href=\"https://notes.example.org/n/" + N(i) +
            "#comments\"/><link type=\"text/html\" rel=\"alternate\" href=\"https://notes.example.org/n/" +
            N(i) + "\"/><updated>2024-05-0" + N(i) + "T10:00:00Z</updated></entry>";
  }
  atom += "</feed>";
  std::string guidOnly = "<rss version=\"0.92\"><channel><title>x</title>";
  for (int i = 3; i >= 1; --i) {
    guidOnly +=
        "<item><title>Post " + N(i) + "</title><guid>https://example.net/p/" + N(i) + "</guid></item>";
  }
  guidOnly += "</channel></rss>";
  const Case cases[] = {
      {"rss with CDATA titles",
       Rss(3),
       {{"第3帖 <讨论> 更新", "https://bbs.example.cn/thread-3-1-1.html"},
        {"第2帖 <讨论> 更新", "https://bbs.example.cn/thread-2-1-1.html"},
        {"第1帖 <讨论> 更新", "https://bbs.example.cn/thread-1-1-1.html"}}},
      {"atom with a replies link",
       atom,
       {{"Note number 3", "https://notes.example.org/n/3"},
        {"Note number 2", "https://notes.example.org/n/2"},
        {"Note number 1", "https://notes.example.org/n/1"}}},
      {"rss items with a permalink guid only",
       guidOnly,
       {{"Post 3", "https://example.net/p/3"},
        {"Post 2", "https://example.net/p/2"},
        {"Post 1", "https://example.net/p/1"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Proposals p = ProposeSchemes(c.page, "https://example.net/feed");
    ASSERT_EQ(p.outcome, Proposals::kFound);
    ASSERT_EQ(p.candidates.size(), 1u);
    EXPECT_TRUE(p.candidates[0].feed);
    std::vector<std::pair<std::string, std::string>> got;
    for (const propose::ProposedArticle& a : p.candidates[0].articles)
      got.emplace_back(GbkToUtf8(a.title), GbkToUtf8(a.url));
    EXPECT_EQ(got, c.articles);
  }
}

// A feed's candidate is proven as a page's is: its next state holds a copy of the newest item with a new
// title (and a higher id where the links carry one), which the second pass stores once and the third not
// again.
TEST(FeedProposal, FeedCandidatesCompareIdsWhereTheLinksCarryThem) {
  struct Case {
    const char* name;
    std::string page;
    int type;
    std::string firstUrl;  // UTF-8
  };
  // Discuz writes "&amp;" and carries the thread's id before a parameter every link shares.
  std::string discuz = "<?xml version=\"1.0\"?><rss version=\"2.0\"><channel><title>b</title>";
  for (int id : {5120, 5077, 4988, 4901}) {
    discuz += "<item><title>Thread " + N(id) + " on the board</title><link>http://bbs.example.cn/forum.php?" +
              "mod=viewthread&amp;tid=" + N(id) + "&amp;from=rss</link></item>";
  }
  discuz += "</channel></rss>";
  std::string slugs = "<feed xmlns=\"http://www.w3.org/2005/Atom\"><title>s</title>";
  for (const char* slug : {"winter-notes", "autumn-notes", "summer-notes"}) {
    slugs += std::string("<entry><title>Notes ") + slug + "</title><link href=\"https://s.example.org/" +
             slug + "/\"/></entry>";
  }
  slugs += "</feed>";
  const Case cases[] = {
      {"rss with thread ids", discuz, 8, "http://bbs.example.cn/forum.php?mod=viewthread&tid=5120&from=rss"},
      {"rss of numbered threads", Rss(4), 8, "https://bbs.example.cn/thread-4-1-1.html"},
      {"atom with slugs", slugs, 0, "https://s.example.org/winter-notes/"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Proposals p = ProposeSchemes(c.page, "https://example.net/feed");
    ASSERT_EQ(p.candidates.size(), 1u);
    const propose::ProposedScheme& feed = p.candidates[0];
    EXPECT_EQ(feed.type, c.type);
    EXPECT_EQ(GbkToUtf8(feed.articles.front().url), c.firstUrl);
    EXPECT_EQ(feed.proof.article.title, propose::AddedTitle());
    const std::string grown = propose::WithRow(c.page, feed.proof);
    EXPECT_EQ(propose::FirstPassArticles(feed, grown).size(), feed.articles.size() + 1);
  }
}

// A page of 12 posts announcing two feeds of its own site and one of another.
std::string Announcing() {
  std::string rows;
  for (int i = 12; i >= 1; --i) {
    rows += "<li><a href=\"/post/" + N(i) + ".html\">第" + N(i) + "篇文章的标题写在这里</a></li>";
  }
  return Utf8ToGbk(
             "<html><head><link rel=\"alternate\" type=\"application/rss+xml\" title=\"RSS\" "
             "href=\"/feed.xml\">"
             "<link rel=\"alternate\" type=\"application/atom+xml\" "
             "href=\"https://tracker.example.com/f.atom\">"
             "<link rel=\"stylesheet\" type=\"text/css\" href=\"/s.css\">"
             "<link rel=\"alternate\" type=\"application/atom+xml\" "
             "href=\"atom.xml?x=1&amp;y=2\"></head><body><ul class=\"list\">") +
         rows + "</ul></body></html>";
}

TEST(FeedProposal, AnnouncedFeedsOfTheOwnSiteAreOfferedAfterTheBestList) {
  Proposals p = ProposeSchemes(Announcing(), "https://bbs.example.cn/blog/");
  ASSERT_EQ(p.outcome, Proposals::kFound);
  // The feed on another host is never fetched.
  EXPECT_EQ(p.feeds, (std::vector<std::string>{"https://bbs.example.cn/feed.xml",
                                               "https://bbs.example.cn/blog/atom.xml?x=1&y=2"}));
  std::vector<std::string> asked;
  propose::OfferAnnouncedFeeds(p, [&](const std::string& url) {
    asked.push_back(url);
    return url.ends_with("feed.xml") ? Rss(30) : std::string();  // the second one fails
  });
  EXPECT_EQ(asked, p.feeds);
  ASSERT_GE(p.candidates.size(), 2u);
  EXPECT_FALSE(p.candidates[0].feed);
  EXPECT_EQ(p.candidates[0].articles.size(), 12u);
  const propose::ProposedScheme& feed = p.candidates[1];
  EXPECT_TRUE(feed.feed);
  EXPECT_EQ(feed.address, "https://bbs.example.cn/feed.xml");
  EXPECT_EQ(feed.page, Rss(30));
  EXPECT_EQ(feed.articles.size(), 30u);
}

TEST(FeedProposal, PageWithoutAListGetsTheFeedFirst) {
  Proposals p = ProposeSchemes(Utf8ToGbk("<html><head><link rel=\"alternate\" type=\"application/rss+xml\" "
                                         "href=\"rss.php\"></head><body><p>空</p></body></html>"),
                               "http://bbs.example.cn/index.php");
  EXPECT_EQ(p.outcome, Proposals::kNothingRepeats);
  propose::OfferAnnouncedFeeds(p, [](const std::string&) { return Rss(5); });
  ASSERT_EQ(p.outcome, Proposals::kFound);
  ASSERT_EQ(p.candidates.size(), 1u);
  EXPECT_EQ(p.candidates[0].address, "http://bbs.example.cn/rss.php");
}

TEST(FeedProposal, PageBuiltByScriptsSaysSo) {
  const std::string app =
      "<html><head><script src=\"/app.js\"></script><script>window.__STATE__={\"list\":[" +
      std::string(4000, ' ') +
      "]};function render(){var x=1;}</script></head><body><div id=\"app\">"
      "<a href=\"/\">Home</a></div><noscript>Enable scripts</noscript></body></html>";
  const Proposals scripted = ProposeSchemes(app, "https://app.example.com/");
  EXPECT_EQ(scripted.outcome, Proposals::kNothingRepeats);
  EXPECT_TRUE(scripted.builtByScripts);
  // A page of plain words without links is no such page.
  const Proposals plain =
      ProposeSchemes("<html><body><p>" + std::string(3000, 'x') + "</p></body></html>", "");
  EXPECT_EQ(plain.outcome, Proposals::kNothingRepeats);
  EXPECT_FALSE(plain.builtByScripts);
}

}  // namespace
}  // namespace qw
