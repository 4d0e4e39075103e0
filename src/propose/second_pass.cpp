#include "propose/second_pass.h"

#include <algorithm>
#include <optional>
#include <vector>

#include "extract/judge_hits.h"
#include "text/encoding.h"
#include "text/gbk_text.h"

namespace qw::propose {
namespace {

// Whether byte i of markup lies in the value of a tag's address attribute (href, src): an article's title
// may also name its address ("/releases/tag/v2.9.3").
bool InAddress(std::string_view markup, std::size_t i) {
  const std::size_t open = markup.rfind('<', i);
  if (open == std::string_view::npos) return false;
  const std::size_t close = markup.rfind('>', i);
  if (close != std::string_view::npos && close > open) return false;
  const auto isSpace = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; };
  std::size_t k = open + 1;
  while (k < i && !isSpace(markup[k])) ++k;  // the tag's name
  while (k < i) {
    while (k < i && isSpace(markup[k])) ++k;
    const std::size_t nameStart = k;
    while (k < i && markup[k] != '=' && !isSpace(markup[k])) ++k;
    const std::string name = Lower(markup.substr(nameStart, k - nameStart));
    while (k < i && isSpace(markup[k])) ++k;
    if (k >= i || markup[k] != '=') continue;
    ++k;
    while (k < i && isSpace(markup[k])) ++k;
    if (k >= i) return false;
    std::size_t valueEnd = k;
    if (markup[k] == '"' || markup[k] == '\'') {
      const std::size_t quote = markup.find(markup[k], k + 1);
      valueEnd = quote == std::string_view::npos ? markup.size() : quote;
    } else {
      while (valueEnd < markup.size() && !isSpace(markup[valueEnd]) && markup[valueEnd] != '>') ++valueEnd;
    }
    if (i <= valueEnd) return name == "href" || name == "src";
    k = valueEnd + 1;
  }
  return false;
}

enum class Where {
  kAnywhere,
  kWholeNumber,     // only where no digit stands beside it
  kOutsideAddress,  // only outside the tags' addresses
  kInAddress,       // only in them
};

// text with every occurrence of from replaced by to, where it stands as `where` allows.
std::string ReplaceEvery(std::string_view text, std::string_view from, std::string_view to, Where where) {
  std::string out;
  std::size_t at = 0;
  while (!from.empty()) {
    const Pos found = Find(text, from, static_cast<Pos>(at) + 1);
    if (found == kNotFound) break;
    const std::size_t i = static_cast<std::size_t>(found - 1);
    const std::size_t end = i + from.size();
    bool replaced = true;
    if (where == Where::kWholeNumber) {
      replaced = (i == 0 || !IsAsciiDigit(text[i - 1])) && (end == text.size() || !IsAsciiDigit(text[end]));
    } else if (where != Where::kAnywhere) {
      replaced = InAddress(text, i) == (where == Where::kInAddress);
    }
    out.append(text.substr(at, i - at));
    out.append(replaced ? to : from);
    at = end;
  }
  out.append(text.substr(at));
  return out;
}

// The title as another article's address would write it where the article's address writes its title
// ("/releases/tag/v2.9.3"): its last ASCII letter or digit moved on by one. Empty where it has none.
std::string Bumped(std::string_view title) {
  std::string bumped(title);
  for (std::size_t i = bumped.size(); i-- > 0;) {
    char& c = bumped[i];
    if (!IsCharStart(bumped, 0, i)) continue;
    if (c >= '0' && c <= '9') {
      c = c == '9' ? '0' : static_cast<char>(c + 1);
    } else if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) {
      c = c == 'z' ? 'a' : c == 'Z' ? 'A' : static_cast<char>(c + 1);
    } else {
      continue;
    }
    return bumped;
  }
  return {};
}

struct LaterPass {
  std::vector<ProposedArticle> stored;  // in the order stored
  bool exhausted = false;
};

// The judging of one pass over the hits of its region, with the marker and highest id moved on in rules.
// region: the rules as the pass applied them to the page (the marker in place). With countOnly, the articles
// stored are counted, left empty.
LaterPass Judge(PassRules& rules, const PassRules& region, const std::vector<Hit>& hits,
                bool countOnly = false) {
  LaterPass pass;
  if (hits.empty()) return pass;
  std::int32_t highestId = region.lastId;
  const std::vector<std::string> placeholders = TemplatePlaceholders(region.urlTemplate);
  for (const std::size_t i : HitsToStore(region, hits, highestId)) {
    if (countOnly) {
      pass.stored.emplace_back();
      continue;
    }
    pass.stored.push_back({GroupText(hits[i], region.titleGroup),
                           ComposeArticleUrl(region.urlTemplate, placeholders, hits[i]),
                           region.mode == kRisingId ? GroupText(hits[i], region.idGroup) : std::string()});
  }
  if (region.mode == kRisingId && highestId == region.lastId) return pass;
  rules.marker = MarkerAfter(region, hits);
  rules.lastId = highestId;
  return pass;
}

// One pass as monitoring runs it once the scheme's first pass is complete (no hit is looked up first): the
// region narrowed by the marker, the hits judged, the marker and highest id moved on in rules.
LaterPass Pass(PassRules& rules, std::string_view page, MatchBudget& budget) {
  PassRules s = rules;
  ApplyMarker(s, page);
  const std::string_view region = RegionView(page, s.before, s.after);
  if (region.empty()) return {};
  const std::vector<Hit> hits = MatchAll(s.pattern, region, budget);
  if (budget.spent) return {{}, true};
  return Judge(rules, s, hits);
}

// Whether hit b, found at offset b.at + bShift, is hit a found at a.at + aShift.
bool SameHit(const Hit& a, std::size_t aShift, const Hit& b, std::size_t bShift) {
  return a.at + aShift == b.at + bShift && a.groups == b.groups;
}

// The hits of the grown page's region from two of the first pass's hits before the row to two after it,
// where that search falls back in step with the first pass's on both sides of the row: beyond them the
// grown page reads as the page did, so the pass finds the first pass's hits there. The search runs on up to
// the next hit, which no hit of the first pass's started before: an expression that looks ahead past its
// hit's end sees there what the pass sees. Nothing where the row stands outside the region or in a hit, or
// the searches do not meet again.
std::optional<std::vector<Hit>> HitsNearRow(std::string_view pattern, std::string_view grown,
                                            const FirstPassRun& first, const AddedRow& row,
                                            MatchBudget& budget) {
  const std::vector<Hit>& old = first.hits;
  const std::size_t regionEnd = first.regionStart + first.regionSize;
  if (row.at < first.regionStart || row.at > regionEnd) return std::nullopt;
  std::size_t j = 0;
  while (j < old.size() && first.regionStart + old[j].at < row.at) ++j;
  if (j > 0 && first.regionStart + old[j - 1].at + old[j - 1].groups.front().size() > row.at)
    return std::nullopt;
  const std::size_t lo = j >= 2 ? j - 2 : 0;
  const std::size_t hi = std::min(j + 2, old.size());
  // Where the window reaches the region's end, it is searched exactly as the pass searches it.
  const std::size_t from = lo == 0 ? first.regionStart : first.regionStart + old[lo].at;
  const std::size_t to = hi == old.size() ? regionEnd : first.regionStart + old[hi].at;
  const std::size_t grownTo = to + row.markup.size();
  if (grownTo > grown.size()) return std::nullopt;
  std::vector<Hit> near = MatchAll(pattern, grown.substr(from, grownTo - from), budget);
  if (budget.spent || near.size() < hi - lo) return std::nullopt;
  for (std::size_t i = lo; i < j; ++i) {
    if (!SameHit(old[i], first.regionStart, near[i - lo], from)) return std::nullopt;
  }
  const std::size_t tail = near.size() - (hi - j);
  for (std::size_t i = j; i < hi; ++i) {
    if (!SameHit(old[i], first.regionStart + row.markup.size(), near[tail + i - j], from))
      return std::nullopt;
  }
  return near;
}

// The articles the grown page's hits near the row hold.
bool HoldsRow(const PassRules& rules, const std::vector<Hit>& near, const AddedRow& row) {
  const std::vector<std::string> placeholders = TemplatePlaceholders(rules.urlTemplate);
  for (const Hit& hit : near) {
    if (GroupText(hit, rules.titleGroup) == row.article.title &&
        ComposeArticleUrl(rules.urlTemplate, placeholders, hit) == row.article.url) {
      return true;
    }
  }
  return false;
}

}  // namespace

std::string AddedTitle() { return QW_GBK("新到的一篇文章：第二轮核对"); }

AddedRow CopyRow(std::string_view page, std::uint32_t rowStart, std::uint32_t rowEnd, bool atTop,
                 const ProposedArticle& copied, std::string_view newId, bool sameTitle) {
  AddedRow row;
  row.at = atTop ? rowStart : rowEnd;
  // The title is set aside while the id changes: a title may write the id too ("第5篇").
  // A title the address writes too changes there as another article's would: the row's address must not
  // hold the title a later pass takes for its marker.
  row.markup = ReplaceEvery(page.substr(rowStart, rowEnd - rowStart), copied.title, AddedTitle(),
                            Where::kOutsideAddress);
  row.article = {AddedTitle(), copied.url, {}};
  if (const std::string bumped = Bumped(copied.title); !bumped.empty() && !copied.title.empty()) {
    row.markup = ReplaceEvery(row.markup, copied.title, bumped, Where::kInAddress);
    row.article.url = ReplaceEvery(copied.url, copied.title, bumped, Where::kAnywhere);
  }
  if (!newId.empty()) {
    row.markup = ReplaceEvery(row.markup, copied.id, newId, Where::kWholeNumber);
    row.article.url = ReplaceEvery(copied.url, copied.id, newId, Where::kWholeNumber);
    row.article.id = std::string(newId);
  }
  if (sameTitle) {
    row.markup = ReplaceEvery(row.markup, AddedTitle(), copied.title, Where::kAnywhere);
    row.article.title = copied.title;
  }
  return row;
}

LaterProof ProveLaterPasses(const ProposedScheme& scheme, std::string_view page, const AddedRow& row,
                            const FirstPassRun& first, MatchBudget& budget) {
  PassRules rules;
  rules.before = scheme.before;
  rules.after = scheme.after;
  rules.pattern = scheme.regular;
  rules.urlTemplate = scheme.buquan;
  rules.titleGroup = ToInteger(scheme.tindex);
  rules.idGroup = ToInteger(scheme.uindex);
  rules.mode = scheme.type;
  // The first pass, judged over the hits it found: its region holds each article once, or a later pass,
  // which looks nothing up, would store an article as often as the region shows it.
  const PassRules firstRegion = rules;
  if (Judge(rules, firstRegion, first.hits, true).stored.size() != scheme.articles.size()) {
    return LaterProof::kRegionFault;
  }
  // Copies of the page are charged as the searches are: one state a byte.
  budget.states -= static_cast<std::ptrdiff_t>(page.size() + row.markup.size());
  if (budget.states <= 0) {
    budget.spent = true;
    return LaterProof::kExhausted;
  }
  const std::string grown = WithRow(page, row);
  const std::optional<std::vector<Hit>> near = HitsNearRow(rules.pattern, grown, first, row, budget);
  if (budget.spent) return LaterProof::kExhausted;
  if (near && !HoldsRow(rules, *near, row)) return LaterProof::kRowFault;

  const auto provenBy = [&](const LaterPass& second, const LaterPass& third) {
    if (second.exhausted || third.exhausted) return LaterProof::kExhausted;
    const bool once = second.stored.size() == 1 && second.stored.front() == row.article;
    return once && third.stored.empty() ? LaterProof::kProven : LaterProof::kRegionFault;
  };
  // 比较文章ID cuts the same region from every pass: beyond the row its hits are the first pass's, none
  // above the highest id, so the hits near the row decide both later passes.
  const std::string_view grownRegion = RegionView(grown, rules.before, rules.after);
  const bool sameRegion = !grownRegion.empty() && grownRegion.data() == grown.data() + first.regionStart &&
                          grownRegion.size() == first.regionSize + row.markup.size();
  if (rules.mode == kRisingId && near && sameRegion) {
    const PassRules region = rules;
    const LaterPass second = Judge(rules, region, *near);
    const PassRules next = rules;
    const LaterPass third = Judge(rules, next, *near);
    return provenBy(second, third);
  }
  const LaterPass second = Pass(rules, grown, budget);
  if (second.exhausted) return LaterProof::kExhausted;
  const LaterPass third = Pass(rules, grown, budget);
  return provenBy(second, third);
}

}  // namespace qw::propose
