#include "propose/scheme_builder.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cstdio>
#include <functional>
#include <iterator>
#include <set>
#include <span>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include <boost/regex.hpp>

#include "extract/collect_scheme.h"
#include "extract/pipeline.h"
#include "fetch/redirect.h"
#include "propose/address_pattern.h"
#include "propose/piece_finder.h"
#include "propose/regex_text.h"
#include "propose/second_pass.h"
#include "propose/spare_group.h"
#include "text/encoding.h"
#include "text/gbk_text.h"

namespace qw::propose {
namespace {

inline char AsciiLower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// Between two wanted attributes of the link's start tag: anything but the tag's end, the next attribute
// beginning after white space.
constexpr std::string_view kNextAttribute = "\\s(?:[^>]*?\\s)?";

// Where the title is read from.
enum class TitleFrom {
  kText,       // the link holds its title and nothing else
  kFirstText,  // the first text inside the link, after any markup
  kNthText,    // the title text inside the link, after a fixed number of tags
  kAttribute,  // the link's title attribute
  kOwnText,  // the text right inside the link, after badges of their own ("置顶", "精华") in some rows only
};

std::string_view TitleOf(const PageModel& model, const Link& link, TitleFrom from) {
  switch (from) {
    case TitleFrom::kText:
    case TitleFrom::kFirstText: {
      if (link.firstText < 0) return {};
      const TextRun& t = model.texts[static_cast<std::size_t>(link.firstText)];
      return TrimSpace(model.Bytes(t.start, t.end));
    }
    case TitleFrom::kNthText:
      return LinkText(model, link);
    case TitleFrom::kAttribute:
      return link.titleAttribute;
    case TitleFrom::kOwnText:
      if (link.ownText < 0) return {};
      return TrimSpace(model.Bytes(model.texts[static_cast<std::size_t>(link.ownText)].start,
                                   model.texts[static_cast<std::size_t>(link.ownText)].end));
  }
  return {};
}

bool Truncated(std::string_view text) {
  return text.ends_with("..") || text.ends_with(QW_GBK("…")) || text.ends_with(QW_GBK("。。。"));
}

// The title sources that fit every link, best first.
std::vector<TitleFrom> TitleSources(const PageModel& model, std::span<const Link> links) {
  const bool allPlain = std::all_of(links.begin(), links.end(), [](const Link& l) { return l.plain; });
  const bool allText =
      std::all_of(links.begin(), links.end(), [](const Link& l) { return l.firstText >= 0; });
  const bool firstIsTitle =
      std::all_of(links.begin(), links.end(), [](const Link& l) { return l.firstText == l.titleText; });
  const bool sameTagCount = std::all_of(links.begin(), links.end(), [&](const Link& l) {
    return l.titleText >= 0 && l.tagsBeforeTitle == links.front().tagsBeforeTitle;
  });
  const bool allAttribute = std::all_of(links.begin(), links.end(), [](const Link& l) {
    return !TrimSpace(l.titleAttribute).empty() && l.titleAttribute.find('<') == std::string_view::npos;
  });
  int cut = 0;
  // Whether every title cut short begins its link's title attribute, and every other is it: the attribute
  // holds the whole titles, however few the list cuts.
  bool attributeWhole = allAttribute;
  for (const Link& l : links) {
    const std::string_view text = LinkText(model, l);
    const std::string_view attribute = TrimSpace(l.titleAttribute);
    if (Truncated(text)) {
      ++cut;
      std::string_view kept = text.substr(0, text.find_last_not_of(".") + 1);
      if (kept.ends_with(QW_GBK("…"))) kept.remove_suffix(QW_GBK("…").size());
      while (kept.ends_with(QW_GBK("。"))) kept.remove_suffix(QW_GBK("。").size());
      attributeWhole =
          attributeWhole && !kept.empty() && attribute.starts_with(kept) && attribute.size() > kept.size();
    } else {
      attributeWhole = attributeWhole && attribute == text;
    }
  }
  std::vector<TitleFrom> sources;
  const bool labelled = std::all_of(links.begin(), links.end(), [](const Link& l) { return l.labelled; });
  const bool attributeFirst = allAttribute && (cut * 4 >= static_cast<int>(links.size()) || !allText ||
                                               labelled || (cut > 0 && attributeWhole));
  if (attributeFirst) sources.push_back(TitleFrom::kAttribute);
  if (allPlain) sources.push_back(TitleFrom::kText);
  if (allText && firstIsTitle) sources.push_back(TitleFrom::kFirstText);
  if (allText && !firstIsTitle && sameTagCount) sources.push_back(TitleFrom::kNthText);
  const bool ownIsTitle = std::all_of(
      links.begin(), links.end(), [](const Link& l) { return l.ownText >= 0 && l.ownText == l.titleText; });
  if (allText && !firstIsTitle && !sameTagCount && ownIsTitle) sources.push_back(TitleFrom::kOwnText);
  if (allAttribute && !attributeFirst) sources.push_back(TitleFrom::kAttribute);
  return sources;
}

// Words in a row that mark it as pinned above the list: in the row's own tag, or on an icon or label in it.
bool LooksPinned(const PageModel& model, const Element& row) {
  // "top" alone is no such word: lists call their newest article, or a heading row, so.
  static const std::vector<std::string> kRowWords = {"stick",    "sticky",       "pin",    "pinned",
                                                     "announce", "announcement", "notice", "zhiding",
                                                     "ding",     "istop",        "digest", "totop"};
  static const std::vector<std::string> kInnerWords = {
      "stick", "sticky", "pin", "pinned", "zhiding", "ding", "istop", "announce", "announcement"};
  const auto hasWord = [](std::string_view value, const std::vector<std::string>& words) {
    std::string word;
    for (std::size_t i = 0; i <= value.size(); ++i) {
      const char c = i < value.size() ? AsciiLower(value[i]) : ' ';
      if (c >= 'a' && c <= 'z') {
        word += c;
        continue;
      }
      if (std::find(words.begin(), words.end(), word) != words.end()) return true;
      word.clear();
    }
    return false;
  };
  const std::string_view source = model.Bytes(row.start, row.End());
  for (const std::string_view label :
       {QW_GBK("置顶"), QW_GBK("固顶"), QW_GBK("[公告]"), QW_GBK("【公告】"), QW_GBK("精华")}) {
    if (source.find(label) != std::string_view::npos) return true;
  }
  if (hasWord(model.StartTag(row), kRowWords)) return true;
  // A pin icon hidden in the row marks nothing: some engines put one in every row and show it on the pinned.
  static const std::vector<std::string> kHiddenWords = {"hide", "hidden"};
  const auto hidden = [&](std::string_view tag) {
    if (hasWord(tag, kHiddenWords)) return true;
    std::string squeezed;
    for (const char c : tag) {
      if (c != ' ' && c != '\t') squeezed += AsciiLower(c);
    }
    return squeezed.find("display:none") != std::string::npos;
  };
  for (std::size_t at = source.find('<', 1); at != std::string_view::npos; at = source.find('<', at + 1)) {
    const std::size_t end = source.find('>', at);
    if (end == std::string_view::npos) break;
    const std::string_view tag = source.substr(at + 1, end - at - 1);
    if (hasWord(tag, kInnerWords) && !hidden(tag)) return true;
  }
  return false;
}

bool LooksLikeSeparator(const PageModel& model, const Element& e) {
  for (std::string_view name : {"id", "class"}) {
    if (const Attribute* a = e.Find(name)) {
      const std::string value = Lower(model.Value(*a));
      for (std::string_view word : {"separator", "separatorline", "divider", "sep", "split"}) {
        if (value.find(word) != std::string::npos) return true;
      }
    }
  }
  return false;
}

// How many rows at the top of the list are left above its region: the group's lead repeating its articles,
// then rows pinned there, marked as such or set apart by a separator.
std::size_t PinnedRows(const PageModel& model, const LinkGroup& group) {
  const std::vector<Link>& links = group.links;
  const std::size_t n = links.size();
  const std::size_t lead = group.lead;
  std::size_t pinned = lead;
  while (pinned < n && LooksPinned(model, model.elements[static_cast<std::size_t>(links[pinned].row)]))
    ++pinned;
  if (pinned > lead && pinned + 3 <= n) return pinned;
  // A separator among the container's children, with rows on both sides and fewer above it.
  const Element& container = model.elements[static_cast<std::size_t>(group.container)];
  std::size_t above = 0;
  for (const NodeRef& child : container.children) {
    if (child.text) continue;
    if (above < n && child.index == links[above].row) {
      while (above < n && links[above].row == child.index) ++above;
      continue;
    }
    if (above > lead && (above - lead) * 2 <= n - lead && above + 3 <= n &&
        LooksLikeSeparator(model, model.elements[static_cast<std::size_t>(child.index)])) {
      return above;
    }
  }
  return lead;
}

// A date in the text as a stamp that sorts as the dates do ("2024051210:06"), or nothing: 2024-05-12,
// 2024/5/12, 2024.05.12 or 2024年5月12日, perhaps with a time after it.
std::optional<std::string> DateStamp(std::string_view text) {
  static const boost::regex kDate("(?:19|20)\\d\\d(?:[-/.]|" + Utf8ToGbk("年") + ")(\\d{1,2})(?:[-/.]|" +
                                      Utf8ToGbk("月") + ")(\\d{1,2})(?:\\D{0,8}?(\\d{1,2}):(\\d\\d))?",
                                  boost::regex::perl);
  // A match begins where a year does: the expression is tried from the first such place on.
  const std::string_view nian = QW_GBK("年");
  std::size_t year = text.size();
  for (std::size_t i = 0; i + 5 <= text.size(); ++i) {
    if (!((text[i] == '1' && text[i + 1] == '9') || (text[i] == '2' && text[i + 1] == '0'))) continue;
    if (!IsAsciiDigit(text[i + 2]) || !IsAsciiDigit(text[i + 3])) continue;
    const char c = text[i + 4];
    if (c == '-' || c == '/' || c == '.' || text.substr(i + 4).starts_with(nian)) {
      year = i;
      break;
    }
  }
  boost::match_results<std::string_view::const_iterator> m;
  if (year == text.size() ||
      !boost::regex_search(text.begin() + static_cast<std::ptrdiff_t>(year), text.end(), m, kDate))
    return std::nullopt;
  char stamp[32];
  std::snprintf(stamp, sizeof stamp, "%s%02d%02d%02d%02d", m.str(0).substr(0, 4).c_str(), std::stoi(m.str(1)),
                std::stoi(m.str(2)), m[3].matched ? std::stoi(m.str(3)) : 0,
                m[4].matched ? std::stoi(m.str(4)) : 0);
  return std::string(stamp);
}

enum class DateOrder { kUnknown, kNewestFirst, kOldestFirst };

// Which way the dates beside the links run: read from the texts a reader sees in each row where every row
// shows one, else from the rows' <time> elements, else from the row's markup (a date in an attribute or an
// address). Unknown where a row shows none, or the dates neither rise nor fall.
DateOrder ListDates(const PageModel& model, std::span<const Link> links) {
  // The link's own item: a row holding others (a section of the list) holds their dates too.
  const auto item = [&](const Link& link) -> const Element& {
    return model.elements[static_cast<std::size_t>(link.item >= 0 ? link.item : link.row)];
  };
  const auto shown = [&](const Link& link) -> std::optional<std::string> {
    const Element& row = item(link);
    const Element& a = model.elements[static_cast<std::size_t>(link.element)];
    auto it = std::lower_bound(model.texts.begin(), model.texts.end(), row.start,
                               [](const TextRun& t, std::uint32_t at) { return t.start < at; });
    for (int looked = 0; it != model.texts.end() && it->start < row.End() && looked < 16; ++it, ++looked) {
      if (it->start >= a.start && it->end <= a.End()) continue;
      if (std::optional<std::string> stamp = DateStamp(model.Bytes(it->start, it->end))) return stamp;
    }
    return std::nullopt;
  };
  const auto timed = [&](const Link& link) -> std::optional<std::string> {
    const Element& row = item(link);
    const auto first = static_cast<std::size_t>(&row - model.elements.data());
    const std::size_t last = std::min(model.elements.size(), first + 64);
    for (std::size_t e = first; e < last && model.elements[e].start < row.End(); ++e) {
      const Attribute* at = model.elements[e].tag == "time" ? model.elements[e].Find("datetime") : nullptr;
      if (at != nullptr) return DateStamp(model.Value(*at));
    }
    return std::nullopt;
  };
  const auto written = [&](const Link& link) {
    const Element& row = item(link);
    return DateStamp(model.Bytes(row.start, row.End()));
  };
  // Each way of reading dates in turn, until one finds a date in every row.
  std::vector<std::string> stamps;
  for (const auto& read :
       std::initializer_list<std::function<std::optional<std::string>(const Link&)>>{shown, timed, written}) {
    stamps.clear();
    for (const Link& link : links) {
      std::optional<std::string> stamp = read(link);
      if (!stamp) break;
      stamps.push_back(std::move(*stamp));
    }
    if (stamps.size() == links.size()) break;
  }
  if (stamps.size() != links.size()) return DateOrder::kUnknown;
  if (stamps.front() == stamps.back()) return DateOrder::kUnknown;
  if (std::is_sorted(stamps.begin(), stamps.end())) return DateOrder::kOldestFirst;
  if (std::is_sorted(stamps.rbegin(), stamps.rend())) return DateOrder::kNewestFirst;
  return DateOrder::kUnknown;
}

// The number a title gives its chapter ("第12章", "第一百零三回", "Chapter 7"), or -1.
long ChapterNumber(std::string_view title) {
  static const std::string digits = Utf8ToGbk("零一二三四五六七八九");
  const std::string_view di = QW_GBK("第");
  if (const std::size_t at = title.find(di); at != std::string_view::npos) {
    std::string_view rest = title.substr(at + di.size());
    while (!rest.empty() && rest.front() == ' ') rest.remove_prefix(1);
    if (!rest.empty() && IsAsciiDigit(rest.front())) {
      long n = 0;
      for (std::size_t i = 0; i < rest.size() && IsAsciiDigit(rest[i]) && n < 100'000'000; ++i)
        n = n * 10 + (rest[i] - '0');
      return n;
    }
    // Chinese numerals: 一百零三, 十二, 两千.
    long total = 0;
    long section = 0;
    long digit = -1;
    bool any = false;
    for (std::size_t i = 0; i + 1 < rest.size(); i += 2) {
      const std::string_view ch = rest.substr(i, 2);
      const std::size_t d = digits.find(ch);
      if (d != std::string::npos && d % 2 == 0) {
        digit = static_cast<long>(d / 2);
      } else if (ch == QW_GBK("两")) {
        digit = 2;
      } else if (ch == QW_GBK("十") || ch == QW_GBK("百") || ch == QW_GBK("千")) {
        const long unit = ch == QW_GBK("十") ? 10 : ch == QW_GBK("百") ? 100 : 1000;
        section += (digit < 0 ? 1 : digit) * unit;
        digit = -1;
      } else if (ch == QW_GBK("万")) {
        total += (section + std::max(digit, 0L)) * 10000;
        section = 0;
        digit = -1;
      } else {
        break;
      }
      any = true;
    }
    if (any) return total + section + std::max(digit, 0L);
    return -1;
  }
  const std::string lowered = Lower(title);
  for (std::string_view word : {"chapter ", "chapter", "ch. ", "ch."}) {
    if (const std::size_t at = lowered.find(word); at != std::string::npos) {
      long n = -1;
      for (std::size_t i = at + word.size();
           i < lowered.size() && IsAsciiDigit(lowered[i]) && n < 100'000'000; ++i)
        n = std::max(n, 0L) * 10 + (lowered[i] - '0');
      if (n >= 0) return n;
    }
  }
  return -1;
}

// Whether the titles number chapters that count up down the list: most titles carry a number, rising nine
// steps in ten at least. A book's chapter list grows at the bottom.
bool TitlesCountUp(const PageModel& model, std::span<const Link> links) {
  std::vector<long> numbers;
  for (const Link& link : links) {
    const long n = ChapterNumber(ReadTitle(model, link));
    if (n >= 0) numbers.push_back(n);
  }
  if (numbers.size() < 3 || numbers.size() * 5 < links.size() * 4) return false;
  std::size_t rises = 0;
  for (std::size_t i = 1; i < numbers.size(); ++i) rises += numbers[i] > numbers[i - 1] ? 1 : 0;
  return rises * 10 >= (numbers.size() - 1) * 9;
}

// How an address is written: whole, from the scheme on ("//host/..."), from the root ("/...") or relative.
int AddressForm(std::string_view href) {
  href = TrimSpace(href);
  if (href.starts_with("//")) return 1;
  if (href.starts_with("/")) return 2;
  const std::size_t colon = href.find(':');
  if (colon != std::string_view::npos && colon < href.find_first_of("/?#")) return 0;
  return 3;
}

// The links of the form most of them are written in, where they are written in more than one: a template
// writes one form, and a school's news list that links to a few articles on another site whole is offered
// with its own articles (a whole address would be made relative to the page, and a relative one never
// whole).
// The list's own links are read in place where they are all of one form; kept holds the others' copies.
std::span<const Link> KeepOneAddressForm(std::span<const Link> links, std::vector<Link>& kept) {
  std::array<std::size_t, 4> counts{};
  for (const Link& link : links) ++counts[static_cast<std::size_t>(AddressForm(link.hrefText))];
  const auto most = std::max_element(counts.begin(), counts.end());
  if (*most == links.size()) return links;
  const int form = static_cast<int>(most - counts.begin());
  std::copy_if(links.begin(), links.end(), std::back_inserter(kept),
               [&](const Link& link) { return AddressForm(link.hrefText) == form; });
  return kept;
}

// The host of an address, in lower case; "" for one without.
std::string HostOf(std::string_view url) {
  const std::size_t scheme = url.find("://");
  if (scheme == std::string_view::npos) return {};
  const std::string_view rest = url.substr(scheme + 3);
  return Lower(rest.substr(0, rest.find_first_of("/:?#")));
}

// The host's last two labels: news.example.com and www.example.com are one site.
std::string_view SiteOf(std::string_view host) {
  const std::size_t last = host.rfind('.');
  if (last == std::string_view::npos || last == 0) return host;
  const std::size_t before = host.rfind('.', last - 1);
  return before == std::string_view::npos ? host : host.substr(before + 1);
}

// Whether every link goes to one host of the page's own site: numbers of other sites' addresses never tell
// which article is newer.
bool OnOneSite(std::span<const Link> links, std::string_view address) {
  const std::string host = HostOf(links.front().url);
  for (const Link& link : links) {
    if (HostOf(link.url) != host) return false;
  }
  const std::string page = HostOf(address);
  return page.empty() || host.empty() || SiteOf(host) == SiteOf(page);
}

// Pieces of an element's start tag that can mark a place in the page: its id and class as written (cut
// before a long number, which changes from one page to the next), the whole tag, the tag's opening.
std::vector<std::string_view> MarkerPieces(const PageModel& model, const Element& e) {
  std::vector<std::string_view> pieces;
  if (!e.HasStartTag()) return pieces;
  const auto longNumberAt = [](std::string_view text) -> std::size_t {
    std::size_t run = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
      run = (text[i] >= '0' && text[i] <= '9') ? run + 1 : 0;
      if (run == 3) return i - 2;
    }
    return std::string_view::npos;
  };
  for (std::string_view name : {"id", "class"}) {
    const Attribute* a = e.Find(name);
    if (a == nullptr || !a->hasValue || a->valueEnd == a->valueStart) continue;
    const std::uint32_t end = a->valueEnd + (a->quote != 0 ? 1 : 0);
    const std::string_view whole = model.Bytes(a->nameStart, end);
    const std::size_t number = longNumberAt(whole);
    if (number == std::string_view::npos) {
      pieces.push_back(whole);
    } else if (a->nameStart + number >= a->valueStart + 3) {
      pieces.push_back(whole.substr(0, number));
    }
  }
  const std::string_view tag = model.StartTag(e);
  if (tag.size() <= 100 && longNumberAt(tag) == std::string_view::npos) pieces.push_back(tag);
  pieces.push_back(tag.substr(0, std::min(tag.size(), e.tag.size() + 1)));
  return pieces;
}

bool UsableMarker(std::string_view piece) {
  if (piece.empty() || piece.size() > 100) return false;
  if (piece.find_first_of("\r\n\t") != std::string_view::npos) return false;
  return piece.find(QW_GBK("#引号")) == std::string_view::npos;
}

struct MarkerChoice {
  std::string before;
  std::string after;
};

// Marker pairs that enclose the wanted links and nothing of the list before them, most fitting first.
std::vector<MarkerChoice> MarkerChoices(const PageModel& model, const LinkGroup& group, std::size_t pinned,
                                        PieceFinder& finder) {
  const std::string_view page = model.page;
  const Link& first = group.links[pinned];
  const Link& last = group.links.back();
  const std::uint32_t firstStart = model.elements[static_cast<std::size_t>(first.element)].start;
  const std::uint32_t lastEnd = model.elements[static_cast<std::size_t>(last.element)].End();
  const std::uint32_t low =
      pinned == 0 ? 0 : model.elements[static_cast<std::size_t>(group.links[pinned - 1].row)].End();

  // Where the region would begin with this start marker, if it fits.
  // Only its occurrences ending by the first link count, so the page is searched no further.
  // Each piece searched for once: the start markers are tried again for their end markers.
  std::unordered_map<std::string, Pos> foundBefore;
  const auto beginsAt = [&](std::string_view piece, std::uint32_t& at) {
    const auto [known, added] = foundBefore.try_emplace(std::string(piece), kNotFound);
    if (added) known->second = Find(page.substr(0, firstStart), piece);
    const Pos found = known->second;
    if (found == kNotFound) return false;
    at = static_cast<std::uint32_t>(found - 1 + static_cast<Pos>(piece.size()));
    return at >= low && at <= firstStart;
  };
  std::vector<std::string> befores;
  const auto tryBefore = [&](std::string_view piece) {
    std::uint32_t at = 0;
    if (befores.size() < 6 && UsableMarker(piece) && beginsAt(piece, at) &&
        std::find(befores.begin(), befores.end(), piece) == befores.end()) {
      befores.emplace_back(piece);
    }
  };
  const Element& container = model.elements[static_cast<std::size_t>(group.container)];
  if (pinned > 0) {
    // The separator, then the first unpinned row itself.
    for (const NodeRef& child : container.children) {
      if (child.text) continue;
      const Element& e = model.elements[static_cast<std::size_t>(child.index)];
      if (e.start < low || e.start > firstStart) continue;
      for (std::string_view piece : MarkerPieces(model, e)) tryBefore(piece);
    }
  }
  for (std::int32_t e = group.container; e >= 0; e = model.elements[static_cast<std::size_t>(e)].parent) {
    for (std::string_view piece : MarkerPieces(model, model.elements[static_cast<std::size_t>(e)]))
      tryBefore(piece);
  }
  for (std::string_view piece : MarkerPieces(model, model.elements[static_cast<std::size_t>(first.row)])) {
    tryBefore(piece);
  }
  if (pinned > 0) {
    // Anything between the last pinned row and the first wanted link, nearest first.
    int looked = 0;
    for (std::size_t i = static_cast<std::size_t>(first.element); i-- > 0 && looked < 40;) {
      const Element& e = model.elements[i];
      if (e.start < low) break;
      ++looked;
      for (std::string_view piece : MarkerPieces(model, e)) tryBefore(piece);
    }
  }
  // The bytes that end at `end`, as many as it takes for them to occur there first.
  const auto tryBytesBefore = [&](std::uint32_t end) {
    for (std::uint32_t n = 4; n <= 100 && n <= end; ++n) {
      const std::size_t from = end - n;
      if (!IsCharStart(page, 0, from)) continue;
      const std::string_view piece = page.substr(from, n);
      std::uint32_t at = 0;
      if (!UsableMarker(piece)) return;
      if (Find(page.substr(0, end), piece) == static_cast<Pos>(from) + 1 && beginsAt(piece, at)) {
        if (std::find(befores.begin(), befores.end(), piece) == befores.end()) befores.emplace_back(piece);
        return;
      }
    }
  };
  // Where no tag sets the list apart (the same markup stands earlier in a script or a comment): the bytes
  // just before the first link.
  tryBytesBefore(firstStart);
  // Rows set apart by white space alone: the last pinned row's own closing bytes.
  if (pinned > 0) tryBytesBefore(low);
  if (pinned == 0) befores.emplace_back();  // the page's first byte

  // The page's own end tags, found once: every start marker tries them.
  std::vector<std::string_view> pageEnds;
  for (const Element& el : model.elements) {
    if ((el.tag == "body" || el.tag == "html") && el.HasEndTag())
      pageEnds.push_back(model.Bytes(el.endTagStart, el.endTagEnd));
  }
  std::vector<MarkerChoice> choices;
  for (const std::string& before : befores) {
    std::uint32_t begin = 0;
    if (!before.empty()) beginsAt(before, begin);
    std::vector<std::string> afters;
    const auto tryAfter = [&](std::string_view piece) {
      if (afters.size() >= 3 || !UsableMarker(piece)) return;
      const Pos found = finder.After(piece, static_cast<Pos>(begin) + 1);
      if (found == kNotFound || static_cast<std::uint32_t>(found - 1) < lastEnd) return;
      if (std::find(afters.begin(), afters.end(), piece) == afters.end()) afters.emplace_back(piece);
    };
    // The end of the list, then what follows it, then the page's end.
    for (std::int32_t e = group.container; e >= 0; e = model.elements[static_cast<std::size_t>(e)].parent) {
      const Element& el = model.elements[static_cast<std::size_t>(e)];
      if (el.HasEndTag()) tryAfter(model.Bytes(el.endTagStart, el.endTagEnd));
      if (afters.size() >= 2) break;
    }
    const std::uint32_t listEnd = container.End();
    int following = 0;
    for (std::size_t i = static_cast<std::size_t>(group.container) + 1;
         i < model.elements.size() && afters.size() < 3 && following < 20; ++i) {
      const Element& el = model.elements[i];
      if (el.start < std::max(lastEnd, listEnd) || !el.HasStartTag()) continue;
      ++following;
      for (std::string_view piece : MarkerPieces(model, el)) tryAfter(piece);
    }
    for (std::string_view end : pageEnds) tryAfter(end);
    // Where the list's own markup goes on past its last row (a "latest" block repeating the newest articles),
    // the first tag after that row, so that the region holds each article once.
    const std::uint32_t lastRowEnd = model.elements[static_cast<std::size_t>(last.row)].End();
    const std::size_t ends = afters.size();
    int looked = 0;
    for (std::size_t i = static_cast<std::size_t>(last.row) + 1;
         i < model.elements.size() && afters.size() < ends + 2 && looked < 20; ++i) {
      const Element& el = model.elements[i];
      if (el.start >= listEnd) break;
      if (el.start < lastRowEnd || !el.HasStartTag()) continue;
      ++looked;
      for (std::string_view piece : MarkerPieces(model, el)) {
        const Pos found = UsableMarker(piece) ? finder.After(piece, static_cast<Pos>(begin) + 1) : kNotFound;
        if (found == kNotFound || static_cast<std::uint32_t>(found - 1) < lastEnd) continue;
        if (std::find(afters.begin(), afters.end(), piece) == afters.end()) afters.emplace_back(piece);
        break;
      }
    }
    for (const std::string& after : afters) choices.push_back({before, after});
  }
  return choices;
}

// The characters a varying address piece may hold: those of a word, a path or a query where its values hold
// no others (so that the piece never runs into a fragment or a query the list's own links do not have), else
// anything the attribute's quoting allows.
std::string WordClass(const AddressPart& part, char quote, bool mixed) {
  bool slash = false;
  bool plain = true;
  for (const std::string& v : part.values) {
    for (char c : v) {
      const bool word = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                        c == '_' || c == '-' || c == '.' || c == '%' || c == '~';
      if (c == '/') {
        slash = true;
      } else if (!word) {
        plain = false;
      }
    }
  }
  if (plain) return slash ? "[\\w.%~/-]" : "[\\w.%~-]";
  if (mixed) return "[^\"'\\s>]";
  if (quote == '"') return "[^\"]";
  if (quote == '\'') return "[^']";
  return "[^\\s>]";
}

struct Expression {
  std::string regular;
  std::string buquan;
  int titleGroup = 0;
  int idGroup = 0;
};

// The expression for links with this address shape, title source and extra attributes that must be written
// as they are (class and the like), with the template and group numbers.
std::optional<Expression> Compose(const PageModel& model, std::span<const Link> links,
                                  const std::vector<AddressPart>& parts, int idPart, TitleFrom from,
                                  const std::vector<std::string>& fixedAttributes, std::string_view lead,
                                  std::string_view address) {
  const Element& sample = model.elements[static_cast<std::size_t>(links.front().element)];
  // The wanted attributes in the order the first link writes them; every link must write them so.
  std::vector<const Attribute*> order;
  for (const Attribute& a : sample.attributes) {
    if (a.name == "href" || (a.name == links.front().titleAttributeName && from == TitleFrom::kAttribute) ||
        std::find(fixedAttributes.begin(), fixedAttributes.end(), a.name) != fixedAttributes.end()) {
      order.push_back(&a);
    }
  }
  char hrefQuote = links.front().href->quote;
  bool mixedQuotes = false;
  bool spacedEquals = false;
  for (const Link& link : links) {
    const Element& e = model.elements[static_cast<std::size_t>(link.element)];
    std::size_t k = 0;
    for (const Attribute& a : e.attributes) {
      if (k < order.size() && a.name == order[k]->name) ++k;
    }
    if (k != order.size()) return std::nullopt;
    if (link.href->quote != hrefQuote) mixedQuotes = true;
    const std::string_view between = model.Bytes(link.href->nameStart + 4, link.href->valueStart);
    if (between.size() != 1 + (link.href->quote != 0 ? 1 : 0)) spacedEquals = true;
  }
  const std::string equals = spacedEquals ? "\\s*=\\s*" : "=";

  Expression x;
  if (!lead.empty()) x.regular = RegexLiteral(lead) + "\\s*";
  x.regular += "<a";
  int group = 0;
  std::string pattern;  // the template before it is resolved against the page's address
  for (const Attribute* a : order) {
    x.regular += kNextAttribute;
    x.regular += RegexLiteral(a->name);
    x.regular += equals;
    if (a->name == "href") {
      const std::string open = mixedQuotes ? "[\"']?" : std::string(hrefQuote != 0 ? 1 : 0, hrefQuote);
      x.regular += open;
      for (std::size_t k = 0; k < parts.size(); ++k) {
        const AddressPart& part = parts[k];
        if (part.kind == AddressPart::kFixed) {
          x.regular += RegexLiteral(part.text);
          pattern += DecodeAmpersands(part.text);
          continue;
        }
        ++group;
        if (static_cast<int>(k) == idPart) x.idGroup = group;
        pattern += '[';
        pattern += std::to_string(group);
        pattern += ']';
        if (part.kind == AddressPart::kNumber) {
          x.regular += "(\\d+)";
          continue;
        }
        const std::string cls = WordClass(part, hrefQuote, mixedQuotes);
        // A browser reads "&amp;" in an address as "&", and a template can only copy what it captures: where
        // some addresses write "&amp;" in the varying part, the "&" is captured by itself and "amp;" passed
        // over, once for each "&amp;" an address writes (up to three).
        std::size_t ampersands = 0;
        for (const std::string& value : part.values) {
          std::size_t n = 0;
          for (std::size_t at = value.find("&amp;"); at != std::string::npos;
               at = value.find("&amp;", at + 5))
            ++n;
          ampersands = std::max(ampersands, n);
        }
        if (ampersands == 0) {
          x.regular += '(' + cls + "+?)";
          continue;
        }
        if (ampersands > 3) return std::nullopt;
        const std::string piece = "((?:(?!&amp;)" + cls + ")*?)";
        x.regular += piece;
        for (std::size_t a = 0; a < ampersands; ++a) {
          x.regular += "(?:(&)amp;" + piece + ")?";
          pattern += '[' + std::to_string(group + 1) + "][" + std::to_string(group + 2) + ']';
          group += 2;
        }
      }
      if (mixedQuotes) {
        x.regular += "(?=[\"'\\s>])";
      } else if (hrefQuote != 0) {
        x.regular += hrefQuote;
      } else {
        x.regular += "(?=[\\s>])";
      }
    } else if (a->name == links.front().titleAttributeName && from == TitleFrom::kAttribute) {
      ++group;
      x.titleGroup = group;
      if (a->quote != 0) {
        x.regular += a->quote + std::string("([^") + a->quote + "]*)" + a->quote;
      } else {
        x.regular += "([^\\s>]+)";
      }
    } else {
      const std::string literal = RegexLiteral(model.Value(*a));
      x.regular += a->quote != 0 ? a->quote + literal + a->quote : literal + "(?=[\\s>])";
    }
  }
  switch (from) {
    case TitleFrom::kText:
      x.regular += "[^>]*>\\s*([^<\\s][^<]*?)\\s*</a>";
      x.titleGroup = ++group;
      break;
    case TitleFrom::kFirstText:
      x.regular += "[^>]*>(?:\\s*<(?!/a\\s*>)[^>]*>)*\\s*([^<\\s][^<]*?)\\s*<";
      x.titleGroup = ++group;
      break;
    case TitleFrom::kNthText:
      x.regular += "[^>]*>(?:[^<]*<(?!/a\\s*>)[^>]*>){" + std::to_string(links.front().tagsBeforeTitle) +
                   "}\\s*([^<\\s][^<]*?)\\s*<";
      x.titleGroup = ++group;
      break;
    case TitleFrom::kAttribute:
      x.regular += "[^>]*>";
      break;
    case TitleFrom::kOwnText:
      // Any inline badges first, each whole, then the link's own text.
      x.regular +=
          "[^>]*>(?:\\s*<(?:span|em|i|b|strong|font|label|small|sup|img)\\b[^>]*>(?:[^<]*</"
          "(?:span|em|i|b|strong|"
          "font|label|small|sup)\\s*>)?)*\\s*([^<\\s][^<]*?)\\s*<";
      x.titleGroup = ++group;
      break;
  }
  x.buquan = address.empty() ? pattern : ResolveRedirect(address, pattern);
  if (x.buquan.empty()) return std::nullopt;
  return x;
}

// Attributes every wanted link writes with the same value: ways to tell the list's links from others.
std::vector<std::string> SharedAttributes(const PageModel& model, std::span<const Link> links) {
  std::vector<std::string> shared;
  const Element& sample = model.elements[static_cast<std::size_t>(links.front().element)];
  for (const Attribute& a : sample.attributes) {
    if (a.name == "href" || a.name == "title" || !a.hasValue || a.valueEnd == a.valueStart) continue;
    if (a.valueEnd - a.valueStart > 80) continue;
    const std::string_view value = model.Value(a);
    const bool same = std::all_of(links.begin(), links.end(), [&](const Link& l) {
      const Attribute* other = model.elements[static_cast<std::size_t>(l.element)].Find(a.name);
      return other != nullptr && model.Value(*other) == value && other->quote == a.quote;
    });
    if (same) shared.emplace_back(a.name);
  }
  // The class first: it is what a page uses to set its list apart.
  std::stable_partition(shared.begin(), shared.end(), [](const std::string& n) { return n == "class"; });
  return shared;
}

// The start tag every link stands right inside of, written alike in every row (a card's <h3
// class="title"> around its title link): what tells the title links from a "more" link to the same article.
std::string_view LeadingTag(const PageModel& model, std::span<const Link> links) {
  std::string_view lead;
  for (const Link& link : links) {
    const Element& a = model.elements[static_cast<std::size_t>(link.element)];
    if (a.parent < 0) return {};
    const Element& parent = model.elements[static_cast<std::size_t>(a.parent)];
    if (!parent.HasStartTag() || parent.startTagEnd > a.start) return {};
    if (!TrimSpace(model.Bytes(parent.startTagEnd, a.start)).empty()) return {};
    const std::string_view tag = model.StartTag(parent);
    if (tag.size() > 100 || (!lead.empty() && tag != lead)) return {};
    lead = tag;
  }
  return lead;
}

// Whether the text comes back byte for byte from the editor's fields, which show it decoded and read back
// what they show: bytes no character decodes from come back as "?".
bool SurvivesEditor(std::string_view gbk) { return Utf8ToGbk(GbkToUtf8(gbk)) == gbk; }

// The row a new article would copy where the list grows (the top of a newest-first list, else the bottom),
// with a higher id than any where the scheme compares ids. Nothing where no id fits in 32 bits.
std::optional<AddedRow> NextRow(const PageModel& model, const LinkGroup& whole,
                                std::span<const Link> links, const ProposedScheme& scheme,
                                bool sameTitle) {
  bool atTop = scheme.type != kNewestAtBottom;
  std::string newId;
  if (scheme.type == kRisingId) {
    std::int64_t highest = 0;
    for (const ProposedArticle& a : scheme.articles)
      highest = std::max<std::int64_t>(highest, ToInteger(a.id));
    if (highest + 1 >= INT32_MAX) return std::nullopt;
    newId = std::to_string(highest + 1);
    atTop = ToInteger(scheme.articles.front().id) >= ToInteger(scheme.articles.back().id);
  }
  const std::size_t k = atTop ? 0 : links.size() - 1;
  // The row, or where the row holds more of the list (a section of it), the link's own item in it.
  std::int32_t copied = links[k].row;
  const auto sameRow = [&](const Link& l) { return l.row == links[k].row; };
  if (std::count_if(whole.links.begin(), whole.links.end(), sameRow) > 1)
    copied = links[k].item >= 0 ? links[k].item : links[k].element;
  const Element& e = model.elements[static_cast<std::size_t>(copied)];
  return CopyRow(model.page, e.start, e.End(), atTop, scheme.articles[k], newId, sameTitle);
}

// A stretch of the page, [from, to).
struct Span {
  std::size_t from = 0;
  std::size_t to = 0;
};

// Where the region a marker pair cuts from the page lies, as RegionView cuts it, its markers searched for
// through the finder; an empty span where it cuts none.
Span RegionSpan(std::string_view page, const MarkerChoice& marker, PieceFinder& finder) {
  const std::string_view quote = QW_GBK("#引号");
  if (marker.before.find(quote) != std::string::npos || marker.after.find(quote) != std::string::npos) {
    const std::string_view region = RegionView(page, marker.before, marker.after);
    if (region.empty()) return {};
    const std::size_t from = static_cast<std::size_t>(region.data() - page.data());
    return {from, from + region.size()};
  }
  if (marker.after.empty() || page.empty()) return {};
  const Pos start = marker.before.empty() ? 1 : finder.After(marker.before, 1);
  if (start == kNotFound) return {};
  const Pos regionStart = start + static_cast<Pos>(marker.before.size());
  const Pos end = finder.After(marker.after, regionStart);
  if (end == kNotFound || end <= regionStart) return {};
  return {static_cast<std::size_t>(regionStart - 1), static_cast<std::size_t>(end - 1)};
}

// How many of the hits, found in the page from byte base on, lie wholly within span.
std::size_t HitsWithin(const std::vector<Hit>& hits, std::size_t base, Span span) {
  std::size_t within = 0;
  for (const Hit& hit : hits) {
    const std::size_t at = base + hit.at;
    within += at >= span.from && at + hit.groups.front().size() <= span.to ? 1 : 0;
  }
  return within;
}

// How many hits region holds as far as the first pass over another region (first) tells: all of them where
// region lies within that one; where it reaches beyond, only that it holds more than wanted, if so.
std::optional<std::size_t> HeldWithin(const FirstPassRun& first, Span region, std::size_t wanted) {
  const Span searched{first.regionStart, first.regionStart + first.regionSize};
  const Span both{std::max(region.from, searched.from), std::min(region.to, searched.to)};
  if (both.from >= both.to) return std::nullopt;
  const std::size_t inside = HitsWithin(first.hits, searched.from, both);
  if ((region.from >= searched.from && region.to <= searched.to) || inside > wanted) return inside;
  return std::nullopt;
}

}  // namespace

std::optional<ProposedScheme> BuildScheme(const PageModel& model, const LinkGroup& whole,
                                          std::string_view address, MatchBudget& budget, bool readSpare) {
  const std::size_t pinned = PinnedRows(model, whole);
  std::vector<Link> kept;
  const std::span<const Link> links = KeepOneAddressForm(
      std::span<const Link>(whole.links).subspan(std::min(pinned, whole.links.size())), kept);
  if (links.size() < 3) return std::nullopt;
  // Numbers alone are no titles: a row's reply count or page number links to its article as well. A list
  // with nothing else to read is given up before anything is searched.
  std::vector<TitleFrom> sources = TitleSources(model, links);
  std::erase_if(sources, [&](TitleFrom from) {
    return std::all_of(links.begin(), links.end(),
                       [&](const Link& link) { return AllAsciiDigits(TitleOf(model, link, from)); });
  });
  if (sources.empty()) return std::nullopt;

  std::vector<std::string_view> hrefs;
  for (const Link& link : links) hrefs.push_back(link.hrefText);
  const std::vector<AddressPart> parts = AddressShape(hrefs);
  if (parts.empty()) return std::nullopt;
  // Dates tell which way the list grows; where they do not, titles that count up (a book's chapters) or ids
  // that rise steadily down the list tell that it grows at the bottom, else it is taken to grow on top.
  const DateOrder dates = ListDates(model, links);
  const bool chapters = dates == DateOrder::kUnknown && TitlesCountUp(model, links);
  bool oldestFirst = dates == DateOrder::kOldestFirst || chapters;
  int idPart = -1;
  if (OnOneSite(links, address)) {
    idPart = ArticleIdPart(parts, chapters      ? IdOrder::kChapters
                                  : oldestFirst ? IdOrder::kRising
                                                : IdOrder::kFalling);
    if (idPart < 0 && dates == DateOrder::kUnknown && !chapters) {
      idPart = ArticleIdPart(parts, IdOrder::kSteadilyRising);
      oldestFirst = idPart >= 0;
    }
  }
  const int mode = idPart >= 0 ? kRisingId : (oldestFirst ? kNewestAtBottom : kNewestOnTop);

  PieceFinder finder(model.page);
  const std::vector<MarkerChoice> markers = MarkerChoices(model, whole, pinned, finder);
  if (markers.empty()) return std::nullopt;
  const std::uint32_t listStart = model.elements[static_cast<std::size_t>(links.front().element)].start;
  const std::string_view listBytes =
      model.Bytes(listStart, model.elements[static_cast<std::size_t>(links.back().element)].End());
  // The first marker pair's region is searched as the pass searches it, and mostly is the one kept. Where it
  // fails, one search per expression over every region the markers cut tells which of the others hold the
  // list's hits alone; only those are cut and searched as the pass does.
  // Each cut searches the page for its markers, so the regions are cut only once the first pair's fails.
  const Span list{listStart, listStart + listBytes.size()};
  Span searched = list;
  std::vector<Span> regions;
  std::string_view searchedBytes;
  const auto cutRegions = [&] {
    if (!regions.empty()) return;
    for (const MarkerChoice& marker : markers) {
      regions.push_back(RegionSpan(model.page, marker, finder));
      if (regions.back().to == 0) continue;
      searched = {std::min(searched.from, regions.back().from), std::max(searched.to, regions.back().to)};
    }
    searchedBytes =
        model.Bytes(static_cast<std::uint32_t>(searched.from), static_cast<std::uint32_t>(searched.to));
  };
  const std::vector<std::string> shared = SharedAttributes(model, links);
  std::vector<std::vector<std::string>> attributeSets{{}};
  for (std::size_t k = 1; k <= shared.size() && k <= 3; ++k) {
    attributeSets.emplace_back(shared.begin(), shared.begin() + static_cast<std::ptrdiff_t>(k));
  }

  for (TitleFrom from : sources) {
    // Views of the page's titles and the links' addresses: a list of many thousand rows is not copied.
    struct Expected {
      std::string_view title;
      std::string_view url;
    };
    std::vector<Expected> expected;
    expected.reserve(links.size());
    for (const Link& link : links) {
      expected.push_back({TitleOf(model, link, from), link.url});
      if (expected.back().title.empty()) return std::nullopt;
    }
    std::unordered_set<std::string_view> titles;
    for (const Expected& article : expected) titles.insert(article.title);
    const bool titlesRepeat = titles.size() < expected.size();
    // Where a newest-on-top list shows its titles again and again (a daily thread), the next article may be
    // titled as the newest one, and the title marker, which ends the next pass's region where that title
    // first stands, would cut the list off at it: whatever the expression and the markers. One title in
    // twenty shown twice, the newest not among them, is two notices that happen to read alike.
    const bool newestAgain = std::count_if(expected.begin(), expected.end(), [&](const Expected& a) {
                               return a.title == expected.front().title;
                             }) > 1;
    const bool titlesRepeatOften = newestAgain || titles.size() * 20 < expected.size() * 19;
    if (mode == kNewestOnTop && titlesRepeatOften) continue;
    for (std::size_t set = 0; set < 2 * attributeSets.size(); ++set) {
      const std::vector<std::string>& fixed = attributeSets[set % attributeSets.size()];
      const std::string_view lead =
          set < attributeSets.size() ? std::string_view() : LeadingTag(model, links);
      if (set >= attributeSets.size() && lead.empty()) break;
      const std::optional<Expression> x = Compose(model, links, parts, idPart, from, fixed, lead, address);
      if (!x || !SurvivesEditor(x->regular) || !SurvivesEditor(x->buquan)) continue;
      // The first marker pair's region is searched as the pass searches it, and its run kept: its hits tell
      // how many most other regions hold. One search over every region tells the rest, where it is wanted.
      FirstPassRun zero;
      FirstPassRun later;
      std::optional<std::vector<Hit>> found;
      bool firstTried = false;
      std::optional<AddedRow> next;
      for (std::size_t m = 0; m < markers.size(); ++m) {
        const MarkerChoice& marker = markers[m];
        if (!SurvivesEditor(marker.before) || !SurvivesEditor(marker.after)) continue;
        // A region showing an article twice, or missing one, fails the first pass or the later ones.
        if (firstTried) {
          cutRegions();
          if (regions[m].to == 0) continue;
          std::optional<std::size_t> held = HeldWithin(zero, regions[m], expected.size());
          if (!held) {
            if (!found) found = MatchAll(x->regular, searchedBytes, budget);
            if (budget.spent) return std::nullopt;
            held = HitsWithin(*found, searched.from, regions[m]);
          }
          if (*held != expected.size()) continue;
        }
        ProposedScheme scheme;
        scheme.before = marker.before;
        scheme.after = marker.after;
        scheme.regular = x->regular;
        scheme.buquan = x->buquan;
        scheme.tindex = std::to_string(x->titleGroup);
        scheme.type = mode;
        scheme.uindex = mode == kRisingId ? std::to_string(x->idGroup) : std::string();
        FirstPassRun& first = firstTried ? later : zero;
        first = RunFirstPass(scheme, model.page, &budget, expected.size());
        if (budget.spent) return std::nullopt;
        if (!firstTried && first.regionStart <= list.from &&
            first.regionStart + first.regionSize >= list.to) {
          // Every region the markers may give holds the list itself, and the list's hits are the same in
          // each: an expression with more there than the list has articles, or fewer (a leading tag may
          // begin the first row's hit before the list), fits none of them.
          const std::size_t inList = HitsWithin(first.hits, first.regionStart, list);
          if (inList > expected.size() || inList + 1 < expected.size()) break;
        }
        firstTried = true;
        scheme.articles = std::move(first.articles);
        if (first.hits.size() != expected.size() || scheme.articles.size() != expected.size()) continue;
        bool same = true;
        for (std::size_t i = 0; i < expected.size() && same; ++i) {
          same = scheme.articles[i].title == expected[i].title && scheme.articles[i].url == expected[i].url;
        }
        if (!same) continue;
        // Offered only when the passes after the first keep working: the next article stored once, old ones
        // never again.
        if (!next) next = NextRow(model, whole, links, scheme, false);
        if (!next) break;
        scheme.proof = *next;
        LaterProof proof = ProveLaterPasses(scheme, model.page, scheme.proof, first, budget);
        // Where a newest-at-bottom list shows a title twice, the next article may be titled as the newest
        // one; the title marker, where the next pass's region begins, must not leave it out. The row is the
        // one just proven but for its title, so no other marker pair fares better.
        if (proof == LaterProof::kProven && mode == kNewestAtBottom && titlesRepeat) {
          const std::optional<AddedRow> twin = NextRow(model, whole, links, scheme, true);
          proof = twin ? ProveLaterPasses(scheme, model.page, *twin, first, budget) : LaterProof::kRowFault;
          if (proof == LaterProof::kRegionFault) proof = LaterProof::kRowFault;
        }
        if (proof == LaterProof::kProven) {
          return readSpare ? WithSpareGroup(model, links, std::move(scheme), budget) : scheme;
        }
        if (proof == LaterProof::kExhausted) return std::nullopt;
        if (proof == LaterProof::kRowFault) break;  // no region stores the row: the next expression may
      }
    }
  }
  return std::nullopt;
}

}  // namespace qw::propose
