#include "propose/regex_text.h"

#include <gtest/gtest.h>

#include <string>

#include "extract/pipeline.h"
#include "text/encoding.h"

namespace qw {
namespace {

// Page text written into an expression matches itself, and only itself, as the monitoring pass compiles it:
// signs, and characters whose second byte is "\" (乗 81 5C), "|" (東 96 7C) or a letter (賣 D9 75).
TEST(RegexLiteralTest, PageTextMatchesItselfOnly) {
  const std::string text = Utf8ToGbk("乗東|賣.[x]{2}(運)^$*+?\\");
  const std::string literal = propose::RegexLiteral(text);
  const std::vector<Hit> hits = MatchAll(literal, Utf8ToGbk("東賃") + text + "!");
  ASSERT_EQ(hits.size(), 1u);
  EXPECT_EQ(hits[0].groups, std::vector<std::string>{text});
  EXPECT_EQ(GroupCount(literal), 0);
  EXPECT_TRUE(MatchAll(propose::RegexLiteral(Utf8ToGbk("東")), Utf8ToGbk("今天")).empty());
  EXPECT_TRUE(MatchAll(propose::RegexLiteral(Utf8ToGbk("賣")), Utf8ToGbk("賃")).empty());
}

}  // namespace
}  // namespace qw
