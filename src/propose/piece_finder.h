#pragma once
// A page searched for marker pieces from many places, each search remembered: the marker choices look for the
// same pieces after each start marker, and a piece found at `at` from `from` is found there from any place in
// between.

#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "text/gbk_text.h"

namespace qw::propose {

class PieceFinder {
 public:
  explicit PieceFinder(std::string_view page) : page_(page) {}

  // As Find(page, piece, start), for a start at a character's first byte.
  Pos After(std::string_view piece, Pos start);

 private:
  std::string_view page_;
  // Per piece: where each search began, and what it found.
  std::unordered_map<std::string, std::vector<std::pair<Pos, Pos>>> searched_;
};

}  // namespace qw::propose
