/*
 * Caches Find results per piece, so repeated searches reuse earlier ones.
 */
#include "propose/piece_finder.h"

namespace qw::propose {

Pos PieceFinder::After(std::string_view piece, Pos start) {
  std::vector<std::pair<Pos, Pos>>& known = searched_[std::string(piece)];
  for (const auto& [from, at] : known) {
    // No occurrence lies between from and at, so such a start finds at too.
    if (from <= start && (at == kNotFound || start <= at)) return at;
  }
  const Pos at = Find(page_, piece, start);
  known.emplace_back(start, at);
  return at;
}

}  // namespace qw::propose
