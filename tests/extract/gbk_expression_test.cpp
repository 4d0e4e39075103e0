// Expressions holding GBK text, through both ways they reach the engine: a scheme's expression (MatchAll, as
// the monitoring pass and the rule tester run it) and a keyword expression (a "/.../" entry of a keyword
// list).

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "extract/pipeline.h"
#include "keywords/keyword_set.h"
#include "text/encoding.h"
#include "text/gbk_regex.h"

namespace qw {
namespace {

std::string G(const char* utf8) { return Utf8ToGbk(utf8); }

// The groups of MatchAll's first hit, or nothing.
std::vector<std::string> FirstHit(const std::string& pattern, const std::string& text) {
  const std::vector<Hit> hits = MatchAll(pattern, text);
  return hits.empty() ? std::vector<std::string>{} : hits.front().groups;
}

bool KeywordMatches(const std::string& pattern, const std::string& title) {
  const KeywordSet set("/" + pattern + "/");
  return set.FirstMatch(PreparedTitle(title)) != nullptr;
}

// Second bytes: 東 96 7C "|", 運 DF 5C "\", 費 D9 4D "M", 賣 D9 75 "u", 賃 D9 55 "U", 華 C8 41 "A",
// 乗 81 5C "\", 億 83 7C "|".
TEST(GbkExpressionTest, ScreenAndKeywordAgree) {
  struct Case {
    const char* what;
    const char* pattern;  // UTF-8, turned into GBK
    const char* text;
    std::vector<const char*> groups;  // the first hit's groups; none for no hit
  };
  const Case cases[] = {
      {"a second byte | is no alternation", "東", "今天天氣好", {}},
      {"a character matches itself", "東", "山東大學", {"東"}},
      {"a second byte \\ escapes nothing", "運費", "全館免運費", {"運費"}},
      {"a pattern ending in \\ compiles", "運", "運動", {"運"}},
      {"a second byte that is a letter keeps its case", "賣", "出賃房屋", {}},
      {"and matches itself", "賣", "出賣", {"賣"}},
      {"a quantifier takes the whole character", "東+西", "東東西", {"東東西"}},
      {"a group of characters", "(運費|郵費)\\d+", "郵費10元", {"郵費10", "郵費"}},
      {"a class with characters", "[東西]+", "a|b西東c", {"西東"}},
      {"a class with characters never matches their bytes", "[東西]", "a|b", {}},
      {"a class mixing letters and characters", "[a-c東]+", "xAb東", {"Ab東"}},
      {"a negated class with characters", "[^東a]+", "東a西東", {"西"}},
      {"a range of characters, in code order", "[啊-座]+", "abc中文東def", {"中文"}},
      {"bytes from 0x80 take whole characters", "[\\x80-\\xff]+", "a億東b", {"億東"}},
      {"a dot takes a whole character", "出售.?", "出售中", {"出售中"}},
      {"a negated class takes a whole character", "5090[^0-9]", "RTX5090显卡", {"5090显"}},
      {"groups hold whole characters", "^(.)(.)", "中文字", {"中文", "中", "文"}},
      {"a count counts characters", "^.{2}$", "中文", {"中文"}},
      {"a letter is not the second byte of a character", ".*a", "華為", {}},
      {"no hit starts on a second byte", "\\|", "東", {}},
      {"a negated escape takes a whole character", "\\D+", "1東2", {"東"}},
      {"the usual list expression keeps working",
       "<b>([^<]+)</b>",
       "<b>東賣乗</b>",
       {"<b>東賣乗</b>", "東賣乗"}},
      {"and so does a lazy dot", "<b>(.*?)</b>", "<b>億</b>", {"<b>億</b>", "億"}},
      {"the euro sign is one character", "東", "€東", {"東"}},
      {"an escaped character matches itself", "\\東\\西", "山東西", {"東西"}},
      {"and so at the expression's end", "山\\東", "山東", {"山東"}},
  };
  for (const Case& c : cases) {
    const std::string pattern = G(c.pattern);
    const std::string text = G(c.text);
    std::vector<std::string> expected;
    for (const char* group : c.groups) expected.push_back(G(group));
    EXPECT_FALSE(PatternError(pattern).has_value()) << c.what;
    EXPECT_EQ(FirstHit(pattern, text), expected) << c.what;
    EXPECT_EQ(KeywordMatches(pattern, text), !expected.empty()) << c.what;
  }
}

TEST(GbkExpressionTest, IgnoringCaseNeverFoldsASecondByte) {
  // Each of these ends in an ASCII letter; the character with that letter's other case is another one.
  for (const char* utf8 : {"說", "學", "時", "網", "買", "賣", "價", "給", "關", "機", "華"}) {
    const std::string c = G(utf8);
    ASSERT_EQ(c.size(), 2u);
    std::string other = c;
    other[1] = static_cast<char>(other[1] ^ 0x20);
    EXPECT_EQ(FirstHit(c, "x" + other + c), std::vector<std::string>{c}) << utf8;
    EXPECT_TRUE(FirstHit(c, other).empty()) << utf8;
    EXPECT_TRUE(FirstHit("[" + c + "]", other).empty()) << utf8;
    EXPECT_FALSE(KeywordMatches(c, other)) << utf8;
  }
  // ASCII letters still ignore case around them.
  EXPECT_EQ(FirstHit(G("rtx說"), G("RTX說")), std::vector<std::string>{G("RTX說")});
}

TEST(GbkExpressionTest, GroupsAreNumberedAsWritten) {
  for (const char* utf8 : {"(東)(.)", "([東西])(?:a)(b|東)", "(?<n>運)[^東](\\d)", "(東+)?"}) {
    const std::string pattern = G(utf8);
    const int groups = GroupCount(pattern);
    const std::vector<Hit> hits = MatchAll(pattern, G("東a東運西1"));
    ASSERT_FALSE(hits.empty()) << utf8;
    EXPECT_EQ(static_cast<int>(hits.front().groups.size()), groups + 1) << utf8;
  }
  EXPECT_EQ(GroupCount(G("(東)(.)")), 2);
  EXPECT_EQ(GroupCount(G("(?<n>運)[^東](\\d)")), 2);
}

TEST(GbkExpressionTest, ExpressionsWithoutCharactersReachTheEngineUnchanged) {
  for (const char* pattern :
       {R"(<a href="thread-(\d+)-1-1\.html"[^>]*>([^<]+)</a>)", R"re(<a href="(.*?)">(.*?)</a>)re",
        R"re(<li[^>]*><a href='([^']+)' title="([^"]*)")re", "rtx ?50[89]0", "^abc$", "(a|b)*c",
        "[^<>\"]+\\s*<", "(\\", "[a", "a{2,3}"}) {
    EXPECT_EQ(GbkRegexSource(pattern), pattern) << pattern;
  }
}

TEST(GbkExpressionTest, ABadExpressionIsToldInTheWritersTerms) {
  const std::optional<std::string> error = PatternError(G("(賣"));
  ASSERT_TRUE(error.has_value());
  EXPECT_EQ(error->find("?-i"), std::string::npos) << *error;
  EXPECT_TRUE(MatchAll(G("(賣"), G("賣")).empty());
}

}  // namespace
}  // namespace qw
