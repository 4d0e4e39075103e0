#include "propose/spare_group.h"

#include <algorithm>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "extract/collect_scheme.h"
#include "propose/date_text.h"
#include "propose/regex_text.h"
#include "propose/second_pass.h"
#include "text/encoding.h"
#include "text/gbk_text.h"

namespace qw::propose {
namespace {

// Texts after a title link that are worth reading: a row's date, author or count is short.
constexpr std::size_t kLongestSpare = 60;
// The largest region whose rows' spare texts are read: each reading searches it twice more.
constexpr std::size_t kLargestSpareRegion = 2u << 20;
// Texts of a row looked at after its title link.
constexpr std::size_t kTextsLooked = 8;

// The texts of the row after the link, trimmed, at most kTextsLooked.
std::vector<std::string_view> TextsAfter(const PageModel& model, const Element& link, const Element& row) {
  std::vector<std::string_view> texts;
  auto it = std::lower_bound(model.texts.begin(), model.texts.end(), link.End(),
                             [](const TextRun& t, std::uint32_t at) { return t.start < at; });
  for (; it != model.texts.end() && it->end <= row.endTagStart && texts.size() < kTextsLooked; ++it) {
    texts.push_back(TrimSpace(model.Bytes(it->start, it->end)));
  }
  return texts;
}

struct Spare {
  std::string tail;                   // the expression's end reading it, after the title link
  std::vector<std::string> expected;  // each row's text, GBK
};

// A lookahead that holds where a text LooksLikeDate, at the text's start.
std::string DateAhead() {
  const auto any = [](std::initializer_list<const char*> words) {
    std::string alternatives;
    for (const char* word : words) {
      if (!alternatives.empty()) alternatives += '|';
      alternatives += RegexLiteral(Utf8ToGbk(word));
    }
    return "(?:" + alternatives + ")";
  };
  // As short as a date is: within kLongestDate bytes of the next tag.
  return "(?=[^<]{0," + std::to_string(kLongestDate) + "}<)(?=[^<]*?(?:\\d[-/:.]\\d|" +
         any({"昨天", "今天", "前天"}) + ")|[^<]*?\\d[^<]*?" + any({"年", "月", "前"}) + "|[^<]*?" +
         any({"年", "月", "前"}) + "[^<]*?\\d)";
}

// The ways to read a spare text from the rows, best first: each row's first date after its title link, where
// every row shows one; the first text after the link, where every row shows one and they differ.
std::vector<Spare> SpareChoices(const PageModel& model, std::span<const Link> links) {
  std::string rowTag;
  std::string_view rowStart;  // the start tag every row writes alike, where it has attributes
  std::vector<std::vector<std::string_view>> rows;
  for (const Link& link : links) {
    if (link.row < 0 || link.row == link.element) return {};
    const Element& row = model.elements[static_cast<std::size_t>(link.row)];
    if (!row.HasStartTag() || !row.HasEndTag() || (!rowTag.empty() && row.tag != rowTag)) return {};
    if (rows.empty()) rowStart = model.StartTag(row);
    if (model.StartTag(row) != rowStart) rowStart = {};
    rowTag = row.tag;
    rows.push_back(TextsAfter(model, model.elements[static_cast<std::size_t>(link.element)], row));
  }
  if (rowTag.empty() || !std::all_of(rowTag.begin(), rowTag.end(),
                                     [](char c) { return (c >= 'a' && c <= 'z') || IsAsciiDigit(c); })) {
    return {};
  }
  // The tags a spare text may stand after: none that ends the row, or (where rows nest elements of their
  // own kind, as cards of divs do) that starts the next one.
  const std::string tag = rowStart.size() > rowTag.size() + 2 && rowStart.find(' ') != std::string_view::npos
                              ? "<(?!" + RegexLiteral(rowStart.substr(1)) + ")[^>]*>"
                              : "<(?!/" + rowTag + "\\b)[^>]*>";
  std::vector<Spare> choices;
  // The row's markup after the link up to the start of the text read.
  const std::string skip = "(?:[^<]|" + tag + ")*?(?<=>)\\s*";
  const std::string text = "([^<\\s][^<]*?)\\s*(?=<)";
  Spare date{skip + DateAhead() + text, {}};
  for (const auto& texts : rows) {
    const auto found = std::find_if(texts.begin(), texts.end(), LooksLikeDate);
    if (found == texts.end()) break;
    date.expected.emplace_back(*found);
  }
  if (date.expected.size() == rows.size()) choices.push_back(std::move(date));
  // An author or a count tells rows apart; a text every row shows alike ("回复") is no spare value.
  Spare first{"(?:\\s*" + tag + ")*\\s*" + text, {}};
  std::set<std::string_view> distinct;
  for (const auto& texts : rows) {
    if (texts.empty() || texts[0].empty() || texts[0].size() > kLongestSpare) break;
    first.expected.emplace_back(texts[0]);
    distinct.insert(texts[0]);
  }
  if (first.expected.size() == rows.size() && distinct.size() > 1) choices.push_back(std::move(first));
  return choices;
}

// The scheme's expression made to end after its title link: a title read up to the next tag's "<" stops
// before it instead, and the rest of the link is passed over.
std::string ToLinkEnd(const std::string& regular) {
  static constexpr std::string_view kLinkEnd = "\\s*</a>";
  static constexpr std::string_view kBeforeTag = "\\s*<";
  if (regular.ends_with(kLinkEnd)) return regular;
  std::string head = regular;
  if (head.ends_with(kBeforeTag)) {
    head.resize(head.size() - 1);
    head += "(?=<)";
  }
  return head + "(?:[^<]|<(?!/a\\s*>)[^>]*>)*?</a\\s*>";
}

}  // namespace

ProposedScheme WithSpareGroup(const PageModel& model, std::span<const Link> links, ProposedScheme scheme,
                              MatchBudget& budget) {
  // A list of many MiB is proposed for within its time without it.
  if (RegionView(model.page, scheme.before, scheme.after).size() > kLargestSpareRegion) return scheme;
  for (const Spare& spare : SpareChoices(model, links)) {
    ProposedScheme read = scheme;
    read.regular = ToLinkEnd(scheme.regular) + spare.tail;
    const int group = GroupCount(read.regular);
    if (group != GroupCount(scheme.regular) + 1) continue;
    read.oindex = std::to_string(group);
    const FirstPassRun first = RunFirstPass(read, model.page, &budget, spare.expected.size());
    if (budget.spent) break;
    if (first.articles != scheme.articles || first.hits.size() != spare.expected.size()) continue;
    bool same = true;
    for (std::size_t i = 0; i < first.hits.size() && same; ++i) {
      same = GroupText(first.hits[i], group) == spare.expected[i];
    }
    if (same && ProveLaterPasses(read, model.page, read.proof, first, budget) == LaterProof::kProven)
      return read;
    if (budget.spent) break;
  }
  return scheme;
}

}  // namespace qw::propose
