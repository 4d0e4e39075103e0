#pragma once
// The judging of one pass, apart from the database it stores into: the region narrowed by the last-article
// marker, which hits are new, and where the marker and the highest id move. The monitoring pass judges with
// it, and so does 自动识别 when it proves a candidate over later passes.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "extract/pipeline.h"

namespace qw {

// Judging modes (rule column type).
inline constexpr int kNewestOnTop = 0;
inline constexpr int kNewestAtBottom = 2;
inline constexpr int kRisingId = 8;

// The scheme values one pass works with, read once at its start; GBK.
struct PassRules {
  std::string name, marker, urlTemplate, pattern, before, after;
  int titleGroup = 0, idGroup = 0, otherGroup = 0, mode = kNewestOnTop;
  std::int32_t lastId = 0;
};

enum class MarkerUse {
  kNotUsed,  // 比较文章ID judges by the id alone
  kApplied,  // the region now ends (or, newest at the bottom, begins) at the marker
  kMissing,  // the page does not hold the marker: the whole region is searched
};

// Narrows the capture region to what lies beyond the last article seen, by moving one of rules' markers.
MarkerUse ApplyMarker(PassRules& rules, std::string_view page);

// The hits a pass offers for storing, as indices into hits, oldest first, so the oldest new article gets the
// smallest article id: the page's last hit first where new articles come on top, its first where they come
// at the bottom, the smallest id first in 比较文章ID, which offers only those with an id above lastId.
// highestId: the highest id among them, or lastId.
std::vector<std::size_t> HitsToStore(const PassRules& rules, const std::vector<Hit>& hits,
                                     std::int32_t& highestId);

// The marker a pass leaves once it has stored its hits: the title of the last hit where new articles come at
// the bottom (it is the next pass's start marker), of the first everywhere else.
std::string MarkerAfter(const PassRules& rules, const std::vector<Hit>& hits);

}  // namespace qw
