#include "extract/judge_hits.h"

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
  highestId = rules.lastId;
  for (std::size_t i = hits.size(); i-- > 0;) {
    if (rules.mode == kRisingId) {
      const std::int32_t articleId = ToInteger(GroupText(hits[i], rules.idGroup));
      if (articleId <= rules.lastId) continue;
      if (articleId > highestId) highestId = articleId;
    }
    store.push_back(i);
  }
  return store;
}

std::string MarkerAfter(const PassRules& rules, const std::vector<Hit>& hits) {
  if (hits.empty()) return {};
  return GroupText(rules.mode == kNewestAtBottom ? hits.back() : hits.front(), rules.titleGroup);
}

}  // namespace qw
