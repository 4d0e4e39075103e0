#include "extract/judge_hits.h"

#include <algorithm>

#include "text/gbk_text.h"

namespace qw {

MarkerUse ApplyMarker(PassRules& rules, std::string_view page) {
  if (rules.mode == kRisingId) return MarkerUse::kNotUsed;
  if (rules.marker.empty() || Find(page, rules.marker, 1) == kNotFound) return MarkerUse::kMissing;
  (rules.mode == kNewestAtBottom ? rules.before : rules.after) = rules.marker;
  return MarkerUse::kApplied;
}

std::vector<std::size_t> HitsToStore(const PassRules& rules, const std::vector<Hit>& hits,
                                     std::int32_t& highestId) {
  std::vector<std::size_t> store;
  std::vector<std::int32_t> ids;
  highestId = rules.lastId;
  for (std::size_t i = hits.size(); i-- > 0;) {
    if (rules.mode == kRisingId) {
      const std::int32_t articleId = ToInteger(GroupText(hits[i], rules.idGroup));
      if (articleId <= rules.lastId) continue;
      if (articleId > highestId) highestId = articleId;
      ids.push_back(articleId);
    }
    store.push_back(i);
  }
  // Oldest first, so that the newest article gets the largest article id: where new articles come at the
  // bottom the page's first hit is the oldest, and ids rise with age whichever way the page runs.
  if (rules.mode == kNewestAtBottom) std::reverse(store.begin(), store.end());
  if (rules.mode == kRisingId) {
    std::vector<std::size_t> order(store.size());
    for (std::size_t k = 0; k < order.size(); ++k) order[k] = k;
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t x, std::size_t y) { return ids[x] < ids[y]; });
    std::vector<std::size_t> sorted;
    sorted.reserve(store.size());
    for (std::size_t k : order) sorted.push_back(store[k]);
    store.swap(sorted);
  }
  return store;
}

std::string MarkerAfter(const PassRules& rules, const std::vector<Hit>& hits) {
  if (hits.empty()) return {};
  return GroupText(rules.mode == kNewestAtBottom ? hits.back() : hits.front(), rules.titleGroup);
}

}  // namespace qw
