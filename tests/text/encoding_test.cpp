#include "text/encoding.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qw {
namespace {

using namespace std::string_literals;

struct Case {
  const char* name;
  std::string input;
  std::string expected;
};

TEST(Utf8ToGbkTest, Table) {
  const std::vector<Case> cases = {
      {"empty", "", ""},
      {"ASCII unchanged", "<a href=\"x\">1</a>\r\n", "<a href=\"x\">1</a>\r\n"},
      {"Chinese", "中文", "\xD6\xD0\xCE\xC4"},
      {"mixed", "a中b",
       "a\xD6\xD0"
       "b"},
      {"euro at 0x80", "€5",
       "\x80"
       "5"},
      {"full-width digits", "１２", "\xA3\xB1\xA3\xB2"},
      {"ideographic space", "\u3000", "\xA1\xA1"},
      // GBK text holds no NUL; a page (a title set by a script to "a\u0000b") is never cut at one.
      {"NUL in the middle is left out", "ab\0中"s, "ab\xD6\xD0"},
      {"NULs first, last and in a row", "\0a\0\0b\0"s, "ab"},
      {"only NULs", "\0\0"s, ""},
      {"4-byte emoji", "a😀b", "a?b"},
      {"character GBK lacks", "한x", "?x"},
      {"GBK bytes given as UTF-8", "\xD6\xD0\xCE\xC4", "????"},
      {"GBK pair with a continuation byte", "\xB0\xA1", "??"},
      {"stray continuation bytes",
       "\x80\x80"
       "a",
       "??a"},
      {"truncated sequence then ASCII",
       "\xE4\xB8"
       "a",
       "?a"},
      {"truncated sequence at the end", "a\xE4\xB8", "a?"},
      {"overlong slash", "\xC0\xAF", "??"},
      {"overlong three bytes", "\xE0\x80\xAF", "???"},
      {"surrogate", "\xED\xA0\x80", "???"},
      {"beyond U+10FFFF", "\xF4\x90\x80\x80", "????"},
      {"bytes never in UTF-8", "\xFE\xFF", "??"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Utf8ToGbk(c.input), c.expected) << c.name;
  }
}

TEST(Utf8ToGbkTest, LongPageConvertsWhole) {
  std::string utf8;
  std::string gbk;
  for (int i = 0; i < 20000; ++i) {
    utf8 += "<li>新闻 😀\r\n";
    gbk += "<li>\xD0\xC2\xCE\xC5 ?\r\n";
  }
  EXPECT_EQ(Utf8ToGbk(utf8), gbk);
}

TEST(GbkToUtf8Test, Table) {
  const std::string fffd = "\xEF\xBF\xBD";
  const std::vector<Case> cases = {
      {"empty", "", ""},
      {"ASCII unchanged", "a b\r\n", "a b\r\n"},
      {"Chinese", "\xD6\xD0\xCE\xC4", "中文"},
      {"euro", "\x80", "€"},
      {"NUL is left out", "a\0\xD6\xD0\0"s, "a中"},
      {"lone lead byte at the end", "a\xD6", "a" + fffd},
      {"lead byte before a line break keeps the break", "\xD6\r\nx", fffd + "\r\nx"},
      {"unassigned pair is one replacement", "\xAA\xA1\xD6\xD0", fffd + "中"},
      {"0xFF is never a lead byte", "\xFF\xD6\xD0", fffd + "中"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(GbkToUtf8(c.input), c.expected) << c.name;
  }
}

TEST(EncodingTest, RoundTripOfTextGbkHolds) {
  const std::string utf8 = "标题：欢迎光临 Welcome €12，　全角空格、１２３";
  EXPECT_EQ(GbkToUtf8(Utf8ToGbk(utf8)), utf8);
}

TEST(EncodingTest, GbkLiteralIsConvertedOnce) {
  const std::string* first = nullptr;
  for (int i = 0; i < 2; ++i) {
    const std::string& gbk = QW_GBK("引号");
    EXPECT_EQ(gbk, "\xD2\xFD\xBA\xC5");
    if (first == nullptr) first = &gbk;
    EXPECT_EQ(&gbk, first);
  }
}

TEST(EncodingTest, ExactFormsRefuseWhatTheLossyOnesWouldReplace) {
  // Every GBK character comes through, the euro sign and those whose second byte is "\\" or "|" included; a
  // "?" of the text is no loss.
  const std::string gbk = "a?\x80\x95\x5c\xe3\x7c" + Utf8ToGbk("论坛");
  ASSERT_TRUE(ExactUtf8(gbk));
  EXPECT_EQ(ExactGbk(*ExactUtf8(gbk)), gbk);

  for (const std::string& utf8 : {std::string("😀"), std::string("a\0b", 3), std::string("\xff")}) {
    EXPECT_EQ(ExactGbk(utf8), std::nullopt) << utf8;
  }
  for (const std::string& bytes : {std::string("\xff\xfe"), std::string("\x81"), std::string("a\0b", 3)}) {
    EXPECT_EQ(ExactUtf8(bytes), std::nullopt);
  }
}

// Every GBK pair, every byte above ASCII and every character of the Basic Multilingual Plane convert to the
// same bytes wherever the program runs: the digest was taken with the C library's converter on Linux, and
// Windows' code page 936 differs from it in the user-defined areas and 0xFF.
TEST(EncodingTest, EveryCharacterConvertsAsOnLinux) {
  std::uint64_t digest = 14695981039346656037ull;
  const auto add = [&digest](const std::string& bytes) {
    for (const char c : bytes + '|') digest = (digest ^ static_cast<unsigned char>(c)) * 1099511628211ull;
  };
  for (int lead = 0x80; lead <= 0xFF; ++lead) {
    add(GbkToUtf8(std::string(1, static_cast<char>(lead))));
    for (int trail = 0x01; trail <= 0xFF; ++trail)
      add(GbkToUtf8(std::string{static_cast<char>(lead), static_cast<char>(trail)}));
  }
  for (char32_t c = 0x80; c <= 0xFFFF; ++c) {
    if (c >= 0xD800 && c <= 0xDFFF) continue;
    std::string utf8;
    if (c < 0x800) {
      utf8 = {static_cast<char>(0xC0 | c >> 6), static_cast<char>(0x80 | (c & 0x3F))};
    } else {
      utf8 = {static_cast<char>(0xE0 | c >> 12), static_cast<char>(0x80 | (c >> 6 & 0x3F)),
              static_cast<char>(0x80 | (c & 0x3F))};
    }
    add(Utf8ToGbk(utf8));
  }
  EXPECT_EQ(digest, 9219345900982963934ull);
}

}  // namespace
}  // namespace qw
