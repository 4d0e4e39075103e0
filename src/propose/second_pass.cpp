#include "propose/second_pass.h"

#include <vector>

#include "extract/judge_hits.h"
#include "text/encoding.h"
#include "text/gbk_text.h"

namespace qw::propose {
namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// text with every occurrence of from replaced by to; with wholeNumber, only where no digit stands beside it.
std::string ReplaceEvery(std::string_view text, std::string_view from, std::string_view to,
                         bool wholeNumber) {
  std::string out;
  std::size_t at = 0;
  while (!from.empty()) {
    const Pos found = Find(text, from, static_cast<Pos>(at) + 1);
    if (found == kNotFound) break;
    const std::size_t i = static_cast<std::size_t>(found - 1);
    const std::size_t end = i + from.size();
    const bool alone =
        !wholeNumber || ((i == 0 || !IsDigit(text[i - 1])) && (end == text.size() || !IsDigit(text[end])));
    out.append(text.substr(at, i - at));
    out.append(alone ? to : from);
    at = end;
  }
  out.append(text.substr(at));
  return out;
}

struct LaterPass {
  std::vector<ProposedArticle> stored;  // in the order stored
  bool exhausted = false;
};

// One pass as monitoring runs it once the scheme's first pass is complete (no hit is looked up first): the
// region narrowed by the marker, the hits judged, the marker and highest id moved on in rules.
LaterPass Pass(PassRules& rules, std::string_view page, MatchBudget& budget) {
  LaterPass pass;
  PassRules s = rules;
  ApplyMarker(s, page);
  const std::string region = CutRegion(page, s.before, s.after);
  if (region.empty()) return pass;
  const std::vector<Hit> hits = MatchAll(s.pattern, region, budget);
  if (budget.spent) {
    pass.exhausted = true;
    return pass;
  }
  if (hits.empty()) return pass;
  std::int32_t highestId = s.lastId;
  const std::vector<std::string> placeholders = TemplatePlaceholders(s.urlTemplate);
  for (const std::size_t i : HitsToStore(s, hits, highestId)) {
    pass.stored.push_back({GroupText(hits[i], s.titleGroup),
                           ComposeArticleUrl(s.urlTemplate, placeholders, hits[i]),
                           s.mode == kRisingId ? GroupText(hits[i], s.idGroup) : std::string()});
  }
  if (s.mode == kRisingId && highestId == s.lastId) return pass;
  rules.marker = MarkerAfter(s, hits);
  rules.lastId = highestId;
  return pass;
}

}  // namespace

std::string AddedTitle() { return QW_GBK("新到的一篇文章：第二轮核对"); }

AddedRow CopyRow(std::string_view page, std::uint32_t rowStart, std::uint32_t rowEnd, bool atTop,
                 const ProposedArticle& copied, std::string_view newId) {
  AddedRow row;
  row.at = atTop ? rowStart : rowEnd;
  row.markup = ReplaceEvery(page.substr(rowStart, rowEnd - rowStart), copied.title, AddedTitle(), false);
  row.article = {AddedTitle(), copied.url, {}};
  if (!newId.empty()) {
    row.markup = ReplaceEvery(row.markup, copied.id, newId, true);
    row.article.url = ReplaceEvery(copied.url, copied.id, newId, true);
    row.article.id = std::string(newId);
  }
  return row;
}

bool ProvenOverLaterPasses(const ProposedScheme& scheme, std::string_view page, const AddedRow& row,
                           MatchBudget& budget) {
  PassRules rules;
  rules.before = scheme.before;
  rules.after = scheme.after;
  rules.pattern = scheme.regular;
  rules.urlTemplate = scheme.buquan;
  rules.titleGroup = ToInteger(scheme.tindex);
  rules.idGroup = ToInteger(scheme.uindex);
  rules.mode = scheme.type;
  // The first pass: its region holds each article once, or a later pass, which looks nothing up, would store
  // an article as often as the region shows it.
  const LaterPass first = Pass(rules, page, budget);
  if (first.exhausted || first.stored.size() != scheme.articles.size()) return false;
  const std::string grown = WithRow(page, row);
  const LaterPass second = Pass(rules, grown, budget);
  if (second.exhausted || second.stored.size() != 1 || second.stored.front() != row.article) return false;
  const LaterPass third = Pass(rules, grown, budget);
  return !third.exhausted && third.stored.empty();
}

}  // namespace qw::propose
