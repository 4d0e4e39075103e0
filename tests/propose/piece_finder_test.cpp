#include "propose/piece_finder.h"

#include <gtest/gtest.h>

#include <string>

#include "text/encoding.h"
#include "text/gbk_text.h"

namespace qw {
namespace {

// Remembered searches answer as a fresh search would, from places before, between and after the pieces, in
// any order: a piece found further on is not found before its start, nor one found before it after it. The
// page holds a piece's bytes inside a character too ("a" is the second byte of 產 AE 61), which no search
// may find.
TEST(PieceFinder, AnswersAsAFreshSearch) {
  const std::string page = "<ul><li>a</li>" + Utf8ToGbk("產") + "<li>b</li></ul><div class=\"x\">a</div></ul>";
  propose::PieceFinder finder(page);
  const std::string pieces[] = {"</ul>", "<li>", "a<", "a", "class=\"x\"", "<p>"};
  const Pos starts[] = {40, 12, 5, 1, 30, 9, 17, 16, 44, 2, 60, 1};
  for (const std::string& piece : pieces) {
    for (Pos start : starts) {
      if (!IsCharStart(page, 0, static_cast<std::size_t>(start - 1))) continue;
      EXPECT_EQ(finder.After(piece, start), Find(page, piece, start)) << piece << " from " << start;
    }
  }
}

}  // namespace
}  // namespace qw
