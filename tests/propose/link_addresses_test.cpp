// Article addresses as a browser opens them: against the page's <base href>, with the character references
// of the markup read.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "propose/address_pattern.h"
#include "propose/propose.h"
#include "text/encoding.h"

namespace qw {
namespace {

using propose::Proposals;
using propose::ProposeSchemes;

std::string N(int i) { return std::to_string(i); }

// Five rows linking href(i), after the given head markup.
std::string List(const std::string& head, const std::string& href) {
  std::string page = "<html><head>" + head + "</head><body><ul class=\"list\">";
  for (int i = 5; i >= 1; --i) {
    std::string h = href;
    h.replace(h.find('#'), 1, N(i));
    page += "<li><a href=\"" + h + "\">" + Utf8ToGbk("第" + N(i) + "篇文章的标题在这里") + "</a></li>";
  }
  return page + "</ul></body></html>";
}

TEST(LinkAddresses, ResolvedAsABrowserOpensThem) {
  struct Case {
    const char* name;
    std::string page;
    std::string first;  // the first article's address
  };
  const std::vector<Case> cases{
      {"base elsewhere", List("<base href=\"http://static.example/forum/\">", "thread-#.html"),
       "http://static.example/forum/thread-5.html"},
      {"relative base", List("<base href=\"../board/\">", "thread-#.html"),
       "http://x.example/board/thread-5.html"},
      {"base without href, then one with", List("<base target=\"_blank\"><base href=\"/b/\">", "t#.html"),
       "http://x.example/b/t5.html"},
      {"base of a scheme not followed", List("<base href=\"javascript:void(0)\">", "t#.html"),
       "http://x.example/list/t5.html"},
      {"zero-padded reference", List("", "view.php?tid=#&#038;extra=page%3D1"),
       "http://x.example/list/view.php?tid=5&extra=page%3D1"},
      {"hex reference", List("", "view.php?tid=#&#x26;page&#x3D;1"),
       "http://x.example/list/view.php?tid=5&page=1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Proposals p = ProposeSchemes(c.page, "http://x.example/list/index.html");
    ASSERT_EQ(p.outcome, Proposals::kFound);
    ASSERT_EQ(p.candidates.front().articles.size(), 5u);
    EXPECT_EQ(p.candidates.front().articles.front().url, c.first) << p.candidates.front().buquan;
  }
}

TEST(LinkAddresses, ReferencesRead) {
  EXPECT_EQ(propose::DecodeAmpersands("a?x=1&amp;y=2&AMP;z=3&#38;w&#038;v&#x26;u&#X3d;"),
            "a?x=1&y=2&z=3&w&v&u=");
  // Not references, or not characters an address writes as they are: kept as written.
  EXPECT_EQ(propose::DecodeAmpersands("a&b&#;&#x;&#12&#0;&#32;&#x4E2D;&#99999999999;&"),
            "a&b&#;&#x;&#12&#0;&#32;&#x4E2D;&#99999999999;&");
}

}  // namespace
}  // namespace qw
