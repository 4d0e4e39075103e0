#include "propose/link_groups.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <optional>
#include <set>
#include <span>
#include <unordered_map>

#include "fetch/redirect.h"
#include "fetch/url.h"
#include "propose/address_pattern.h"
#include "propose/date_text.h"
#include "text/encoding.h"
#include "text/gbk_text.h"

namespace qw::propose {
namespace {

// How far above a link its list may begin.
constexpr int kRowDepth = 12;

inline bool IsSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}
inline char AsciiLower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool StartsWithCaseFree(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    if (AsciiLower(text[i]) != prefix[i]) return false;
  }
  return true;
}

// Whether a word of an id or class value is in the set: "bm_c threadlist" reads bm, c and threadlist.
bool AnyWordIn(std::string_view value, std::initializer_list<std::string_view> set) {
  char word[24];
  std::size_t n = 0;
  bool overlong = false;  // no word of a set is this long
  for (std::size_t i = 0; i <= value.size(); ++i) {
    const char l = i < value.size() ? AsciiLower(value[i]) : ' ';
    if ((l >= 'a' && l <= 'z') || (l >= '0' && l <= '9')) {
      if (n < sizeof word) {
        word[n++] = l;
      } else {
        overlong = true;
      }
      continue;
    }
    if (n > 0 && !overlong) {
      const std::string_view w(word, n);
      for (std::string_view candidate : set) {
        if (w == candidate) return true;
      }
    }
    n = 0;
    overlong = false;
  }
  return false;
}

// Page furniture: menus, headers and footers, side columns, paging, tag clouds and link exchanges.
const std::initializer_list<std::string_view> kFurniture = {
    "nav",       "navbar",   "navigation", "menu",       "menus",     "submenu",    "header",     "footer",
    "foot",      "ft",       "hd",         "breadcrumb", "crumb",     "crumbs",     "sidebar",    "side",
    "aside",     "links",    "flink",      "friendlink", "pages",     "pager",      "pagination", "pg",
    "page",      "paging",   "tags",       "tag",        "tagcloud",  "hot",        "hots",       "rank",
    "ranking",   "top10",    "login",      "userinfo",   "copyright", "toolbar",    "topbar",     "share",
    "social",    "related",  "recommend",  "ad",         "ads",       "banner",     "widget",     "sitemap",
    "subnav",    "tabs",     "filter",     "sort",       "category",  "categories", "drawer",     "dropdown",
    "offcanvas", "megamenu", "mega",       "burger",     "hamburger"};
// Where lists of articles usually live.
const std::initializer_list<std::string_view> kListWords = {
    "list",    "threadlist", "thread", "threads",  "topic",   "topics",  "posts",   "post",
    "article", "articles",   "news",   "newslist", "content", "main",    "entry",   "entries",
    "feed",    "items",      "item",   "result",   "results", "tl",      "archive", "latest",
    "river",   "stream",     "board",  "papers",   "listing", "ads-list"};

// Whether a word of the element's id or class is in the set.
bool ElementNamed(const PageModel& model, const Element& e, std::initializer_list<std::string_view> set) {
  for (std::string_view name : {"id", "class"}) {
    if (const Attribute* a = e.Find(name); a != nullptr && AnyWordIn(model.Value(*a), set)) return true;
  }
  return false;
}

// Width of a text as it reads: two for a two-byte character, one for any other.
int Width(std::string_view text) {
  int width = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (IsGbkLead(static_cast<unsigned char>(text[i])) && i + 1 < text.size()) {
      width += 2;
      ++i;
    } else {
      ++width;
    }
  }
  return width;
}

bool MostlyDigits(std::string_view text) {
  int digits = 0;
  int letters = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c >= '0' && c <= '9') {
      ++digits;
    } else if (c >= 0x80 ||
               (AsciiLower(static_cast<char>(c)) >= 'a' && AsciiLower(static_cast<char>(c)) <= 'z')) {
      ++letters;
      if (IsGbkLead(c)) ++i;
    }
  }
  if (letters == 0) return true;
  // A version ("v2.9.3") names a release; a commit's short hash ("b71a0b0") is a number of another kind.
  const bool version = (text[0] == 'v' || text[0] == 'V') && text.size() > 1 && IsAsciiDigit(text[1]);
  const bool hash = text.size() >= 6 && digits > 0 && std::all_of(text.begin(), text.end(), [](char c) {
                      return IsAsciiDigit(c) || (c >= 'a' && c <= 'f');
                    });
  return hash || (digits > 0 && letters <= 1 && !version);
}

// The site of an http or https address: its host's last two labels, so that news.x.com and www.x.com count
// as one site. Empty for any other address.
std::string_view SiteOf(std::string_view url) {
  std::size_t from = 0;
  if (StartsWithCaseFree(url, "http://")) {
    from = 7;
  } else if (StartsWithCaseFree(url, "https://")) {
    from = 8;
  } else {
    return {};
  }
  std::size_t end = from;
  while (end < url.size() && url[end] != '/' && url[end] != '?' && url[end] != '#') ++end;
  std::string_view host = url.substr(from, end - from);
  if (const std::size_t at = host.rfind('@'); at != std::string_view::npos) host.remove_prefix(at + 1);
  host = host.substr(0, host.find(':'));
  const std::size_t last = host.rfind('.');
  if (last == std::string_view::npos || last == 0) return host;
  const std::size_t before = host.rfind('.', last - 1);
  return before == std::string_view::npos ? host : host.substr(before + 1);
}

// Whether a is the lower-case b, whatever a's case.
bool SameCaseFree(std::string_view a, std::string_view lowerB) {
  return a.size() == lowerB.size() && StartsWithCaseFree(a, lowerB);
}

// A link that leads on to an article named elsewhere in its row: "more", "Read more »", "阅读全文", "详情".
bool MoreText(std::string_view text) {
  if (text.size() > 40) return false;  // longer than any of the words below, with a sign or two
  std::string squeezed;
  for (char c : text) {
    const unsigned char u = static_cast<unsigned char>(c);
    if ((u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || u >= 0x80) squeezed += AsciiLower(c);
  }
  for (std::string_view entity : {"raquo", "rsaquo", "hellip", "gt", "rarr", "nbsp"}) {
    if (squeezed.ends_with(entity)) squeezed.resize(squeezed.size() - entity.size());
  }
  for (std::string_view more :
       {"more", "readmore", "continuereading", "continue", "readthepost", "readfullarticle", "fullarticle",
        "details", "viewmore", "learnmore", "readon"}) {
    if (squeezed == more) return true;
  }
  for (std::string_view more : {QW_GBK("阅读全文"), QW_GBK("全文"), QW_GBK("详情"), QW_GBK("查看详情"),
                                QW_GBK("更多"), QW_GBK("查看更多"), QW_GBK("阅读更多"), QW_GBK("查看全文"),
                                QW_GBK("详细"), QW_GBK("继续阅读"), QW_GBK("》")}) {
    if (squeezed == more) return true;
  }
  return false;
}

// Whether a text stands in a heading or an element named as a title, inside the link.
bool InTitleElement(const PageModel& model, std::int32_t element, std::int32_t link) {
  for (std::int32_t e = element; e >= 0 && e != link;
       e = model.elements[static_cast<std::size_t>(e)].parent) {
    const Element& el = model.elements[static_cast<std::size_t>(e)];
    if (el.tag.size() == 2 && el.tag[0] == 'h' && el.tag[1] >= '1' && el.tag[1] <= '6') return true;
    if (const Attribute* cls = el.Find("class");
        cls != nullptr && AnyWordIn(model.Value(*cls), {"title", "tit", "subject", "headline"})) {
      return true;
    }
  }
  return false;
}

// What a link points at, roughly, so that a list's article links share it and its author or tag links do not:
// the host (every other host counts as one: a list of links out is one list), the first folder of the path
// with digits as 0, the ending of the file name, and the query's parameter names.
std::string LinkKind(std::string_view url, const std::string& site) {
  std::string_view rest = url;
  const std::size_t scheme = rest.find("://");
  if (scheme != std::string_view::npos) rest.remove_prefix(scheme + 3);
  const std::size_t fragment = rest.find('#');
  rest = rest.substr(0, fragment);
  std::string_view query;
  if (const std::size_t at = rest.find('?'); at != std::string_view::npos) {
    query = rest.substr(at + 1);
    rest = rest.substr(0, at);
  }
  const std::size_t slash = rest.find('/');
  const std::string_view host = rest.substr(0, slash);
  std::string_view path = slash == std::string_view::npos ? std::string_view() : rest.substr(slash + 1);
  while (!path.empty() && path.back() == '/') path.remove_suffix(1);

  // A link to another host, a sister one of the same site included, is one of a list of links out: an
  // aggregator links its stories to many hosts, now and then to one of its own site's.
  std::string kind = site.empty() || SiteOf(url).empty() || UrlHost(url) == site ? std::string(host) : "*";
  kind += '/';
  std::string rough;
  if (const std::size_t folder = path.find('/'); folder != std::string_view::npos)
    rough = path.substr(0, folder);
  const std::string_view file = path.substr(path.rfind('/') + 1);
  if (const std::size_t dot = file.rfind('.'); dot != std::string_view::npos) rough += file.substr(dot);
  rough += '?';
  bool inName = true;
  for (char c : query) {
    if (c == '=') inName = false;
    if (c == '&') inName = true;
    if (inName) rough += c;
  }
  for (char c : rough) {
    if (c >= '0' && c <= '9') {
      if (kind.back() == '0') continue;
      c = '0';
    }
    kind += c;
  }
  return Lower(kind);
}

struct Candidate {
  std::int32_t container;
  std::vector<std::size_t> links;  // indexes into the page's links
  std::vector<std::int32_t> rows;
  std::string linkClass{};             // the class its links write, where they write one alike
  char heading = 0;                    // the level of the heading its links stand in ('1' to '6'), 0 for none
  std::vector<std::uint32_t> kinds{};  // the kinds of address its links lead to
};

bool IsHeading(std::string_view tag) {
  return tag.size() == 2 && tag[0] == 'h' && tag[1] >= '1' && tag[1] <= '6';
}

// The element that holds the link alone among the list's links: its list item, its card, or the link itself
// where its row holds others of the list. links: the elements of the list's links, in page order; k: the
// link's place among them.
std::int32_t OwnItem(const PageModel& model, const std::vector<std::int32_t>& links, std::size_t k,
                     std::int32_t container) {
  const auto& elements = model.elements;
  const std::uint32_t before = k > 0 ? elements[static_cast<std::size_t>(links[k - 1])].start : 0;
  const std::uint32_t after =
      k + 1 < links.size() ? elements[static_cast<std::size_t>(links[k + 1])].start : UINT32_MAX;
  std::int32_t item = links[k];
  for (int level = 0; level < kRowDepth; ++level) {
    const std::int32_t parent = elements[static_cast<std::size_t>(item)].parent;
    if (parent < 0 || parent == container) break;
    const Element& p = elements[static_cast<std::size_t>(parent)];
    if ((k > 0 && before >= p.start) || after < p.End()) break;
    item = parent;
  }
  return item;
}

// Whether the texts of the item outside its link show a date.
bool DatedItem(const PageModel& model, std::int32_t index, const Element& link) {
  const Element& item = model.elements[static_cast<std::size_t>(index)];
  auto it = std::lower_bound(model.texts.begin(), model.texts.end(), item.start,
                             [](const TextRun& t, std::uint32_t at) { return t.start < at; });
  // A few texts and elements: a row's date stands near its title.
  for (int looked = 0; it != model.texts.end() && it->start < item.End() && looked < 32; ++it, ++looked) {
    if (it->start >= link.start && it->end <= link.End()) continue;
    if (LooksLikeDate(TrimSpace(model.Bytes(it->start, it->end)))) return true;
  }
  // A <time> element may write its date in an attribute alone.
  const std::size_t last = std::min(model.elements.size(), static_cast<std::size_t>(index) + 64);
  for (std::size_t e = static_cast<std::size_t>(index); e < last && model.elements[e].start < item.End();
       ++e) {
    if (model.elements[e].tag == "time") return true;
  }
  return false;
}

// Whether the text is a date or a time and nothing more ("2024-05-12 10:31", "5月12日", "3 hours ago" is
// not).
bool DateAlone(std::string_view text) {
  if (!LooksLikeDate(text)) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c >= 0x80 && IsGbkLead(c) && i + 1 < text.size()) {
      const std::string_view ch = text.substr(i, 2);
      ++i;
      bool dateWord = false;
      for (std::string_view w :
           {QW_GBK("年"), QW_GBK("月"), QW_GBK("日"), QW_GBK("时"), QW_GBK("分"), QW_GBK("秒")})
        dateWord = dateWord || ch == w;
      if (!dateWord) return false;
    } else if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) {
      const char l = AsciiLower(static_cast<char>(c));
      const char next = i + 1 < text.size() ? AsciiLower(text[i + 1]) : ' ';
      if (!((l == 'a' || l == 'p') && next == 'm')) return false;
      ++i;
    }
  }
  return true;
}

enum class Role { kNone, kTitle, kSummary };

// What the link's class, or its parent's, names it: a title, or a summary of the article.
Role NamedRole(const PageModel& model, const Element& a) {
  for (const Element* e = &a; e != nullptr;
       e = e == &a && a.parent >= 0 ? &model.elements[static_cast<std::size_t>(a.parent)] : nullptr) {
    const Attribute* cls = e->Find("class");
    if (cls == nullptr) continue;
    const std::string_view value = model.Value(*cls);
    if (AnyWordIn(value, {"title", "subject", "headline", "heading", "tit"})) return Role::kTitle;
    if (AnyWordIn(value, {"desc", "description", "summary", "excerpt", "abstract", "intro", "teaser", "dek",
                          "snippet"}))
      return Role::kSummary;
  }
  return Role::kNone;
}

// Whether a link leads to a person, a tag, a page of the list or a login rather than to an article.
bool LeadsElsewhere(std::string_view href, std::string_view text) {
  if (text.starts_with("@")) return true;  // a mention of its author
  // Lowered as Lower lowers it (a character's second byte as it is), in place where the address is short.
  char buffer[256];
  std::string longer;
  std::string_view lowered;
  if (href.size() <= sizeof buffer) {
    for (std::size_t i = 0; i < href.size();) {
      if (IsGbkLead(static_cast<unsigned char>(href[i]))) {
        buffer[i] = href[i];
        if (i + 1 < href.size()) buffer[i + 1] = href[i + 1];
        i += 2;
      } else {
        buffer[i] = AsciiLower(href[i]);
        ++i;
      }
    }
    lowered = std::string_view(buffer, href.size());
  } else {
    longer = Lower(href);
    lowered = longer;
  }
  for (std::string_view word : {"category", "author", "user", "space", "member", "profile", "login",
                                "register", "page=", "/page/", "javascript", "/u/", "/people/", "/@", "/~"}) {
    if (lowered.find(word) != std::string::npos) return true;
  }
  // A project's release is named by its tag: "/releases/tag/v2.9.3" is the release itself.
  return lowered.find("tag") != std::string::npos && lowered.find("/releases/tag/") == std::string::npos;
}

// The folder of the page's own address: its scheme, host and path up to the last slash (its file name and
// query left off); empty for a site's root, under which every page lies.
std::string PageFolder(std::string_view address) {
  const std::size_t scheme = address.find("://");
  if (scheme == std::string_view::npos) return {};
  std::string_view rest = address.substr(0, address.find_first_of("?#"));
  const std::size_t slash = rest.find('/', scheme + 3);
  if (slash == std::string_view::npos) return {};
  std::string_view path = rest.substr(slash);
  if (const std::size_t last = path.rfind('/'); path.find('.', last) != std::string_view::npos) {
    path = path.substr(0, last + 1);
  }
  if (path.size() <= 1) return {};
  std::string folder(rest.substr(0, slash));
  folder += path;
  if (folder.back() != '/') folder += '/';
  return Lower(folder);
}

bool UnderPage(std::string_view url, std::string_view folder) {
  return !folder.empty() && url.size() > folder.size() && StartsWithCaseFree(url, folder);
}

// The class and tag of a row's start tag: rows of one list are written alike.
std::string RowShape(const PageModel& model, const Element& row) {
  std::string shape(row.tag);
  if (const Attribute* cls = row.Find("class")) shape += "." + std::string(model.Value(*cls));
  return shape;
}

// What ranking reads of each link, whichever list it stands in.
struct LinkFacts {
  std::string_view title;
  std::uint64_t shape = 0;  // the title with its digits taken out, hashed
  int width = 0;
  bool more = false;
  bool number = false;
  bool outside = false;
  bool elsewhere = false;
  bool under = false;
  bool furniture = false;  // its own class names it as furniture ("nav-link")
  Role role = Role::kNone;
};

std::vector<LinkFacts> FactsOf(const PageModel& model, const std::vector<Link>& links,
                               std::string_view address) {
  std::vector<LinkFacts> facts(links.size());
  const std::string site = Lower(SiteOf(address));
  const std::string pageFolder = PageFolder(address);
  for (std::size_t i = 0; i < links.size(); ++i) {
    const Link& link = links[i];
    LinkFacts& f = facts[i];
    f.title = ReadTitle(model, link);
    f.width = Width(f.title);
    f.more = MoreText(f.title);
    // The titles with their digits taken out: "12 comments", "5 minute read" and "第3页" repeat a template.
    f.shape = 14695981039346656037ull;
    for (char ch : f.title) {
      if (ch < '0' || ch > '9') f.shape = (f.shape ^ static_cast<unsigned char>(ch)) * 1099511628211ull;
    }
    f.number = MostlyDigits(f.title) || DateAlone(f.title);
    const std::string_view host = SiteOf(link.url);
    f.outside = !host.empty() && !site.empty() && !SameCaseFree(host, site);
    f.elsewhere = LeadsElsewhere(link.hrefText, f.title);
    f.under = UnderPage(link.url, pageFolder);
    const Element& a = model.elements[static_cast<std::size_t>(link.element)];
    f.role = NamedRole(model, a);
    f.furniture = ElementNamed(model, a, kFurniture);
  }
  return facts;
}

// A list as ranking sees it, before the best are made link groups: its links as places among the page's
// links (the lead first, then the list in page order), with the row and the own item of each.
struct Draft {
  std::int32_t container = -1;
  std::size_t lead = 0;
  std::vector<std::size_t> links;
  std::vector<std::int32_t> rows;
  std::vector<std::int32_t> items;
  Ranking ranking;
};

Ranking Rank(const PageModel& model, const std::vector<LinkFacts>& facts, const std::vector<Link>& links,
             const Draft& draft) {
  Ranking r;
  const std::int32_t container = draft.container;
  const std::size_t n = draft.links.size() - draft.lead;
  r.rows = static_cast<int>(n);
  std::vector<int> widths;
  std::vector<std::string_view> titles;
  std::vector<std::uint64_t> shapes;
  int more = 0;
  int headed = 0;
  int under = 0;
  int titled = 0;
  // Rows that hold more than one link of the list: sections of one list are written alike.
  std::unordered_map<std::int32_t, int> perRow;
  for (std::size_t k = draft.lead; k < draft.links.size(); ++k) ++perRow[draft.rows[k]];
  std::set<std::string> sectionShapes;
  for (const auto& [row, count] : perRow) {
    if (count > 1 && row != container && row >= 0)
      sectionShapes.insert(RowShape(model, model.elements[static_cast<std::size_t>(row)]));
  }
  for (std::size_t k = draft.lead; k < draft.links.size(); ++k) {
    const Link& link = links[draft.links[k]];
    const LinkFacts& f = facts[draft.links[k]];
    widths.push_back(f.width);
    titles.push_back(f.title);
    shapes.push_back(f.shape);
    more += f.more ? 1 : 0;
    r.numbers += f.number ? 1 : 0;
    r.outside += f.outside ? 1 : 0;
    r.elsewhere += f.elsewhere ? 1 : 0;
    under += f.under ? 1 : 0;
    titled += f.role == Role::kTitle ? 1 : 0;
    r.summaries += f.role == Role::kSummary ? 1 : 0;
    const Element& a = model.elements[static_cast<std::size_t>(link.element)];
    const std::int32_t item = draft.items[k];
    if (perRow[draft.rows[k]] > 1 && (item == link.element || sectionShapes.size() > 1)) ++r.crowded;
    if (item != link.element && DatedItem(model, item, a)) ++r.dated;
    bool inHeading = false;
    for (std::int32_t e = link.titleText >= 0 ? model.texts[static_cast<std::size_t>(link.titleText)].parent
                                              : link.element;
         e >= 0 && !inHeading; e = model.elements[static_cast<std::size_t>(e)].parent) {
      inHeading = IsHeading(model.elements[static_cast<std::size_t>(e)].tag);
      if (e == item) break;
    }
    headed += inHeading ? 1 : 0;
  }
  const auto distinctCount = [](auto values) {
    std::sort(values.begin(), values.end());
    return static_cast<double>(std::unique(values.begin(), values.end()) - values.begin());
  };
  const double distinctTitles = distinctCount(titles);
  const double distinctShapes = distinctCount(shapes);
  std::nth_element(widths.begin(), widths.begin() + static_cast<std::ptrdiff_t>(n / 2), widths.end());
  r.titleWidth = widths[n / 2];
  const double width = r.titleWidth;
  const double nd = static_cast<double>(n);

  double score = std::pow(std::min(nd, 120.0), 0.6);
  score *= std::clamp((width - 3.0) / 15.0, 0.03, 1.0);
  const double distinct = distinctTitles / nd;
  score *= distinct * distinct;
  score *= 0.15 + 0.85 * distinctShapes / nd;
  score *= 1.0 - 0.9 * r.numbers / nd;
  score *= 1.0 - 0.95 * more / nd;
  // Links out to other sites are a link exchange where they are names, a link aggregator where they read as
  // headlines.
  const double sameSite = nd - r.outside;
  const double headlines = std::clamp((width - 8.0) / 12.0, 0.0, 1.0);
  const double floor = 0.3 + 0.55 * headlines;
  score *= floor + (1.0 - floor) * sameSite / nd;
  score *= 1.0 - 0.6 * r.elsewhere / nd;

  // Where the list stands. Menus, headers, footers and side columns by their elements anywhere above it; by
  // their names only where no name nearer the list says otherwise: a page wraps its whole body in an element
  // named "page" or "with-sidebar", its main column in one named "content".
  bool named = false;
  int level = 0;
  for (std::int32_t e = container; e >= 0; e = model.elements[static_cast<std::size_t>(e)].parent, ++level) {
    const Element& el = model.elements[static_cast<std::size_t>(e)];
    if (el.tag == "nav" || el.tag == "header" || el.tag == "footer" || el.tag == "aside") r.navigation = true;
    const Attribute* role = el.Find("role");
    const std::string roleName = role != nullptr ? Lower(model.Value(*role)) : std::string();
    if (roleName == "navigation" || roleName == "banner" || roleName == "contentinfo" ||
        roleName == "complementary" || roleName == "menu" || roleName == "menubar") {
      r.navigation = true;
    }
    if (el.tag == "main" || roleName == "main") r.main = true;
    if (named || level >= 5) continue;
    if (ElementNamed(model, el, kListWords)) {
      r.listNamed = named = true;
    } else if (ElementNamed(model, el, kFurniture)) {
      r.navigation = named = true;
    }
  }
  if (facts[draft.links[draft.lead]].furniture) r.navigation = true;
  if (r.navigation) score *= 0.35;
  if (r.listNamed) score *= 1.25;
  // The page's main content, and rows whose titles stand under a heading or beside a date: what an article
  // list looks like.
  if (r.main) score *= 1.3;
  score *= 1.0 + 0.5 * headed / nd;
  score *= 1.0 + 0.4 * r.dated / nd;
  // A link named as the title, not as a summary of the article beside it.
  score *= 1.0 + 0.25 * titled / nd;
  score *= 1.0 - 0.6 * r.summaries / nd;
  // Links to pages under the list's own page lead to its items (a book's chapters, a project's releases).
  score *= 1.0 + 0.3 * under / nd;
  // Rows that each hold one link of the list are the mark of an article list.
  score *= 1.0 - 0.4 * r.crowded / nd;
  r.score = score;
  return r;
}

}  // namespace

std::string_view TrimSpace(std::string_view text) {
  while (!text.empty() && IsSpace(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsSpace(text.back())) text.remove_suffix(1);
  return text;
}

std::string_view LinkText(const PageModel& model, const Link& link) {
  if (link.titleText < 0) return {};
  const TextRun& t = model.texts[static_cast<std::size_t>(link.titleText)];
  return TrimSpace(model.Bytes(t.start, t.end));
}

std::string_view ReadTitle(const PageModel& model, const Link& link) {
  if (link.labelled) return TrimSpace(link.titleAttribute);
  const std::string_view text = LinkText(model, link);
  return text.empty() ? TrimSpace(link.titleAttribute) : text;
}

std::vector<Link> PageLinks(const PageModel& model, std::string_view address) {
  std::vector<Link> links;
  // Sized once: a page of links holds hundreds of thousands.
  links.reserve(static_cast<std::size_t>(std::count_if(model.elements.begin(), model.elements.end(),
                                                       [](const Element& e) { return e.tag == "a"; })));
  const LocationResolver resolver(address);
  for (std::size_t i = 0; i < model.elements.size(); ++i) {
    const Element& e = model.elements[i];
    if (e.tag != "a" || !e.HasStartTag()) continue;
    const Attribute* href = e.Find("href");
    if (href == nullptr || !href->hasValue) continue;
    Link link;
    link.index = static_cast<std::int32_t>(links.size());
    link.element = static_cast<std::int32_t>(i);
    link.href = href;
    link.hrefText = model.Value(*href);
    const std::string_view trimmed = TrimSpace(link.hrefText);
    if (trimmed.empty() || trimmed.front() == '#' || StartsWithCaseFree(trimmed, "javascript:") ||
        StartsWithCaseFree(trimmed, "mailto:") || StartsWithCaseFree(trimmed, "tel:") ||
        StartsWithCaseFree(trimmed, "data:")) {
      continue;
    }
    const std::string decoded = DecodeAmpersands(trimmed);
    link.url = address.empty() ? decoded : resolver.Resolve(decoded);
    if (link.url.empty()) continue;
    if (const Attribute* label = e.Find("aria-label");
        label != nullptr && label->hasValue && !TrimSpace(model.Value(*label)).empty()) {
      link.titleAttribute = model.Value(*label);
      link.titleAttributeName = "aria-label";
      link.labelled = true;
    } else if (const Attribute* title = e.Find("title"); title != nullptr && title->hasValue) {
      link.titleAttribute = model.Value(*title);
    }
    // The texts inside the link, in page order.
    std::vector<std::int32_t> stack{link.element};
    std::vector<std::int32_t> texts;
    bool elements = false;
    while (!stack.empty()) {
      const Element& at = model.elements[static_cast<std::size_t>(stack.back())];
      stack.pop_back();
      for (auto child = at.children.rbegin(); child != at.children.rend(); ++child) {
        if (child->text) {
          texts.push_back(child->index);
        } else {
          elements = true;
          stack.push_back(child->index);
        }
      }
    }
    std::sort(texts.begin(), texts.end());
    link.textCount = static_cast<int>(texts.size());
    link.plain = !elements && texts.size() == 1;
    std::size_t longest = 0;
    std::int32_t headed = -1;
    for (std::int32_t t : texts) {
      const TextRun& run = model.texts[static_cast<std::size_t>(t)];
      const std::size_t size = TrimSpace(model.Bytes(run.start, run.end)).size();
      if (size == 0) continue;
      if (link.firstText < 0) link.firstText = t;
      if (link.ownText < 0 && run.parent == link.element) link.ownText = t;
      if (size > longest) {
        longest = size;
        link.longestText = t;
      }
      if (headed < 0 && InTitleElement(model, run.parent, link.element)) headed = t;
    }
    link.titleText = headed >= 0 ? headed : link.longestText;
    if (link.titleText >= 0) {
      // Each tag before the title opens with "<"; the texts before it hold none.
      const std::uint32_t from = e.startTagEnd;
      const std::string_view before =
          model.Bytes(from, model.texts[static_cast<std::size_t>(link.titleText)].start);
      link.tagsBeforeTitle = static_cast<int>(std::count(before.begin(), before.end(), '<'));
    }
    links.push_back(std::move(link));
  }
  return links;
}

namespace {

// The links of one place of the page (one container, one path from its rows down to the links) are split
// by their role (the link's class, the level of its heading and, below the row, its parent's class: a
// story's title line and its line of points and comments) and by the kind of address they point at: the
// columns of a table, rows of one kind. Between a role's link class, its heading's level and its parent's
// class:
constexpr char kParentClass = '\x01';
constexpr char kHeading = '\x02';

// The level of the heading a link stands in ('1' to '6'), 0 where it stands in none.
char HeadingLevel(const PageModel& model, std::int32_t link) {
  std::int32_t e = model.elements[static_cast<std::size_t>(link)].parent;
  for (int level = 0; e >= 0 && level < kRowDepth;
       ++level, e = model.elements[static_cast<std::size_t>(e)].parent) {
    const std::string_view tag = model.elements[static_cast<std::size_t>(e)].tag;
    if (IsHeading(tag)) return tag[1];
  }
  return 0;
}

// The sibling elements before and after each row, by the row's element.
struct Neighbours {
  std::vector<std::int32_t> before;
  std::vector<std::int32_t> after;

  explicit Neighbours(const PageModel& model)
      : before(model.elements.size(), -1), after(model.elements.size(), -1) {
    for (const Element& e : model.elements) {
      std::int32_t last = -1;
      for (const NodeRef& child : e.children) {
        if (child.text) continue;
        before[static_cast<std::size_t>(child.index)] = last;
        if (last >= 0) after[static_cast<std::size_t>(last)] = child.index;
        last = child.index;
      }
    }
  }
};

// How far gathering a place's parts goes: lists begun, and parts that would not join one list.
constexpr std::size_t kMostSeeds = 256;
constexpr std::size_t kMostMisses = 512;

// How the links of another part are written beside those gathered so far.
enum class Written {
  kAlike,          // alike but for where they lead (another site, another section)
  kBelowRowAlike,  // alike but for their parent's class (a pinned thread's cell, a new thread's)
  kOtherClass,     // with a class of their own (a highlighted title)
};

// Whether rows of another part fit among the rows gathered so far. None shared, and no "more" links, in any
// case; links written alike each in a row of its own, or below the row alike; links with a class of their
// own standing among the rows gathered (a highlighted title) or in rows of their own (a section of the
// list). A header row of sort links above the list is neither.
// The part's rows in page order, each as often as it holds links: as they are where its links come in page
// order, else sorted in copy.
std::span<const std::int32_t> SortedRows(const Candidate& part, std::vector<std::int32_t>& copy) {
  if (std::is_sorted(part.rows.begin(), part.rows.end())) return part.rows;
  copy = part.rows;
  std::sort(copy.begin(), copy.end());
  return copy;
}

// How many rows sorted rows name.
std::size_t DistinctRows(std::span<const std::int32_t> rows) {
  std::size_t distinct = 0;
  for (std::size_t k = 0; k < rows.size(); ++k) distinct += k == 0 || rows[k] != rows[k - 1] ? 1 : 0;
  return distinct;
}

// Whether every link of the part reads "more".
bool AllMore(const Candidate& part, const PageModel& model, const std::vector<Link>& links) {
  return std::all_of(part.links.begin(), part.links.end(),
                     [&](std::size_t i) { return MoreText(ReadTitle(model, links[i])); });
}

bool JoinsRows(const std::set<std::int32_t>& gathered, const Candidate& part, const PageModel& model,
               const std::vector<Link>& links, Written written) {
  std::vector<std::int32_t> copy;
  const std::span<const std::int32_t> rows = SortedRows(part, copy);
  for (std::int32_t row : rows) {
    if (gathered.count(row) > 0) return false;
  }
  if (AllMore(part, model, links)) return false;
  const std::size_t distinct = DistinctRows(rows);
  const bool ownRows = distinct == part.links.size();
  switch (written) {
    case Written::kAlike:
      return ownRows;
    case Written::kBelowRowAlike:
      return true;
    case Written::kOtherClass:
      break;
  }
  const bool among = rows.front() > *gathered.begin() && rows.front() < *gathered.rbegin();
  return among || (distinct >= 2 && ownRows);
}

// Whether the part's rows pair off with the rows gathered, one right after (or before) each: the second line
// of every item (a story's points and comments in the row below its title's), not more items.
bool SecondLines(const std::set<std::int32_t>& gathered, const Candidate& part, const Neighbours& siblings) {
  std::vector<std::int32_t> copy;
  const std::span<const std::int32_t> rows = SortedRows(part, copy);
  std::size_t after = 0;
  std::size_t before = 0;
  for (std::size_t k = 0; k < rows.size(); ++k) {
    if (k > 0 && rows[k] == rows[k - 1]) continue;
    after += gathered.count(siblings.before[static_cast<std::size_t>(rows[k])]);
    before += gathered.count(siblings.after[static_cast<std::size_t>(rows[k])]);
  }
  const std::size_t distinct = DistinctRows(rows);
  const auto pairs = [&](std::size_t n) { return n * 5 >= distinct * 4 && n * 5 >= gathered.size() * 4; };
  return pairs(after) || pairs(before);
}

// Whether a part's links lead to kinds of address the list's lead to, where the list's are few enough to
// tell.
bool SameKinds(const std::vector<std::uint32_t>& part, const std::vector<std::uint32_t>& list) {
  if (list.size() > 64) return false;
  return std::all_of(part.begin(), part.end(),
                     [&](std::uint32_t k) { return std::find(list.begin(), list.end(), k) != list.end(); });
}

// Where a place's rows are sections (a day's block under its heading, its items in a list of their own), the
// items below them: the element holding a link that stands among three siblings or more written alike, found
// once for each link.
class SectionItems {
 public:
  SectionItems(const PageModel& model, const std::vector<Link>& links) : model_(model), links_(links) {}

  // The items of a part's links, in its order, found once for each part; empty where a link stands in none.
  // index: the part's place among the parts.
  const std::vector<std::int32_t>& Of(const Candidate& part, std::size_t index) {
    if (index >= found_.size()) found_.resize(index + 1);
    if (!found_[index]) found_[index] = Find(part);
    return *found_[index];
  }

  // The same, found afresh (a list that has grown).
  std::vector<std::int32_t> Find(const Candidate& part) {
    std::vector<std::int32_t> items;
    items.reserve(part.links.size());
    for (std::size_t k = 0; k < part.links.size(); ++k) {
      const std::int32_t item = ItemOf(links_[part.links[k]].element, part.rows[k]);
      if (item < 0) return {};
      items.push_back(item);
    }
    return items;
  }

  // Whether two items are written alike.
  bool Alike(std::int32_t x, std::int32_t y) const { return Shape(x) == Shape(y); }

  // The nearest element above the link and below the row's child that stands among three siblings or more
  // written alike: the link's item within its section. -1 where there is none.
  std::int32_t ItemOf(std::int32_t link, std::int32_t row) {
    std::int32_t e = At(link).parent;
    for (int level = 1; e >= 0 && e != row && level < kRowDepth; ++level) {
      const std::int32_t parent = At(e).parent;
      if (parent < 0 || parent == row) break;
      if (Repeated(e, parent)) return e;
      e = parent;
    }
    return -1;
  }

 private:
  const Element& At(std::int32_t e) const { return model_.elements[static_cast<std::size_t>(e)]; }

  std::pair<std::string_view, std::string_view> Shape(std::int32_t e) const {
    const Element& el = At(e);
    const Attribute* cls = el.Find("class");
    return {el.tag, cls != nullptr ? model_.Value(*cls) : std::string_view()};
  }

  bool Repeated(std::int32_t e, std::int32_t parent) {
    auto [at, added] = counted_.try_emplace(parent);
    if (added) {
      for (const NodeRef& child : At(parent).children) {
        if (!child.text) ++at->second[Shape(child.index)];
      }
    }
    return at->second[Shape(e)] >= 3;
  }

  struct ShapeHash {
    std::size_t operator()(const std::pair<std::string_view, std::string_view>& s) const {
      return std::hash<std::string_view>()(s.first) * 31 + std::hash<std::string_view>()(s.second);
    }
  };
  const PageModel& model_;
  const std::vector<Link>& links_;
  std::vector<std::optional<std::vector<std::int32_t>>> found_;  // by the part's index
  std::unordered_map<std::int32_t,
                     std::unordered_map<std::pair<std::string_view, std::string_view>, int, ShapeHash>>
      counted_;  // by parent: its element children of each shape
};

// Whether a part may be more items of the list's sections: links standing among the list's in a section they
// share (parts each in sections of their own, a footer's columns, stay apart), where the list's sections or
// the part's hold several of their links (sections, not the cells of a table's row). gathered: the list's
// rows.
bool SharesSections(const std::set<std::int32_t>& gathered, const Candidate& list, const Candidate& part) {
  if (std::none_of(part.rows.begin(), part.rows.end(),
                   [&](std::int32_t row) { return gathered.count(row) > 0; })) {
    return false;
  }
  std::vector<std::int32_t> copy;
  return gathered.size() < list.links.size() || DistinctRows(SortedRows(part, copy)) < part.links.size();
}

// Whether every link of the part stands in an item of its own beside the list's, all written alike.
// listItems: the items of the list's links.
bool OwnItems(const std::set<std::int32_t>& listItems, const std::vector<std::int32_t>& partItems,
              const SectionItems& items) {
  if (listItems.empty() || partItems.empty()) return false;
  const std::int32_t first = *listItems.begin();
  std::set<std::int32_t> own;
  for (std::int32_t item : partItems) {
    if (listItems.count(item) > 0 || !own.insert(item).second || !items.Alike(item, first)) return false;
  }
  return true;
}

// Parts gathered into lists: each part not in a list yet, largest first, with every other whose rows join
// its rows (and, with siblings, are no second lines of them; without, more items of the same sections).
std::vector<Candidate> Gather(std::vector<Candidate> parts, const PageModel& model,
                              const std::vector<Link>& links, const Neighbours* siblings) {
  std::stable_sort(parts.begin(), parts.end(),
                   [](const Candidate& x, const Candidate& y) { return x.links.size() > y.links.size(); });
  std::vector<Candidate> lists;
  std::vector<std::size_t> remaining(parts.size());
  for (std::size_t k = 0; k < remaining.size(); ++k) remaining[k] = k;
  std::vector<std::size_t> next;
  SectionItems sectionItems(model, links);
  for (std::size_t seeds = 0; !remaining.empty(); ++seeds) {
    Candidate list = std::move(parts[remaining.front()]);
    next.clear();
    // The items of the list's links within their sections, found where a part first asks; none where one
    // of its links stands in no item.
    std::optional<std::set<std::int32_t>> listItems;
    // Past kMostSeeds lists, the parts left stay apart; past kMostMisses parts that would not join a list,
    // the rest are left for the next: a page of thousands of parts is gathered within its time.
    std::size_t misses = seeds < kMostSeeds ? 0 : kMostMisses;
    std::set<std::int32_t> gathered(list.rows.begin(), list.rows.end());
    for (std::size_t r = 1; r < remaining.size(); ++r) {
      Candidate& part = parts[remaining[r]];
      const Written written = siblings == nullptr                ? Written::kAlike
                              : part.linkClass == list.linkClass ? Written::kBelowRowAlike
                                                                 : Written::kOtherClass;
      // Under a heading of another level (the first article under a larger one), only links that lead to
      // the same kinds of address as the list's: a section's own heading link leads elsewhere.
      const bool alike =
          misses < kMostMisses && (part.heading == list.heading || SameKinds(part.kinds, list.kinds));
      bool joins = alike && JoinsRows(gathered, part, model, links, written) &&
                   (siblings == nullptr || !SecondLines(gathered, part, *siblings));
      // Or more items of the list's sections, links written alike (another section's, another host's).
      if (!joins && alike && siblings == nullptr && SharesSections(gathered, list, part) &&
          !AllMore(part, model, links)) {
        if (!listItems) {
          const std::vector<std::int32_t> of = sectionItems.Find(list);
          listItems.emplace(of.begin(), of.end());
        }
        joins = OwnItems(*listItems, sectionItems.Of(part, remaining[r]), sectionItems);
      }
      if (!joins) {
        ++misses;
        next.push_back(remaining[r]);
        continue;
      }
      if (listItems && !listItems->empty()) {
        const std::vector<std::int32_t>& of = sectionItems.Of(part, remaining[r]);
        if (of.empty()) {
          listItems->clear();
        } else {
          listItems->insert(of.begin(), of.end());
        }
      }
      gathered.insert(part.rows.begin(), part.rows.end());
      list.links.insert(list.links.end(), part.links.begin(), part.links.end());
      list.rows.insert(list.rows.end(), part.rows.begin(), part.rows.end());
      list.kinds.insert(list.kinds.end(), part.kinds.begin(), part.kinds.end());
    }
    remaining.swap(next);
    // Back in page order.
    std::vector<std::size_t> byPlace(list.links.size());
    for (std::size_t k = 0; k < byPlace.size(); ++k) byPlace[k] = k;
    std::sort(byPlace.begin(), byPlace.end(),
              [&](std::size_t x, std::size_t y) { return list.links[x] < list.links[y]; });
    Candidate sorted{list.container, {}, {}, list.linkClass, list.heading, std::move(list.kinds)};
    for (std::size_t k : byPlace) {
      sorted.links.push_back(list.links[k]);
      sorted.rows.push_back(list.rows[k]);
    }
    lists.push_back(std::move(sorted));
  }
  return lists;
}

// The lists of one place: the kinds of each role gathered first (links written alike, to other sites or
// other sections), then the roles (a highlighted title's class, another cell's), which must not be second
// lines of each other. A list is the repetition of one item in one place, wherever its links lead. parts:
// the place's links by role (in role order) and kind, each with its role's link class.
std::vector<Candidate> Gathered(std::vector<std::pair<std::uint32_t, Candidate>> parts,
                                const Neighbours& siblings, const PageModel& model,
                                const std::vector<Link>& links) {
  // The parts by role, the place's own vector let go before any is gathered: on a page linking to as many
  // sites as it has rows, a place holds a part per row.
  std::vector<std::vector<Candidate>> roles;
  for (std::size_t from = 0; from < parts.size();) {
    std::size_t to = from;
    while (to < parts.size() && parts[to].first == parts[from].first) ++to;
    std::vector<Candidate>& ofRole = roles.emplace_back();
    ofRole.reserve(to - from);
    for (; from < to; ++from) ofRole.push_back(std::move(parts[from].second));
  }
  std::vector<std::pair<std::uint32_t, Candidate>>().swap(parts);
  std::vector<Candidate> lists;
  for (std::vector<Candidate>& ofRole : roles) {
    for (Candidate& c : Gather(std::move(ofRole), model, links, nullptr)) lists.push_back(std::move(c));
  }
  if (lists.size() <= 1) return lists;
  return Gather(std::move(lists), model, links, &siblings);
}

// How many links at the list's top only repeat articles the list shows again further down, in rows of their
// own (a book's newest chapters above its chapter list): the list is read from below them. Three at least,
// with three more below; else none.
std::size_t RepeatingLead(const std::vector<Link>& links, const Candidate& c) {
  std::unordered_map<std::string_view, std::size_t> lastAt;
  for (std::size_t k = 0; k < c.links.size(); ++k) lastAt[links[c.links[k]].url] = k;
  std::size_t lead = 0;
  while (lead < c.links.size()) {
    const std::size_t again = lastAt[links[c.links[lead]].url];
    if (again == lead || c.rows[again] == c.rows[lead]) break;
    ++lead;
  }
  if (lead < 3) return 0;
  // Every repeated article stands below the block, and below it each article stands in one row only.
  for (std::size_t k = 0; k < lead; ++k) {
    if (lastAt[links[c.links[k]].url] < lead) return 0;
  }
  std::unordered_map<std::string_view, std::int32_t> rowOf;
  for (std::size_t k = lead; k < c.links.size(); ++k) {
    const auto [at, added] = rowOf.emplace(links[c.links[k]].url, c.rows[k]);
    if (!added && at->second != c.rows[k]) return 0;
  }
  return c.links.size() - lead >= 3 ? lead : 0;
}

}  // namespace

std::vector<LinkGroup> RepeatedLinkGroups(const PageModel& model, const std::vector<Link>& links,
                                          std::string_view address, std::size_t limit) {
  // Links keyed by the element whose children are the rows and the path from the row down to the link; each
  // place's links form a list, or several side by side (the columns of a table); the rows that hold them say
  // whether it repeats. Within a place, by their role and the kind of address they lead to. Paths are kept
  // as hashes of their tags, roles and kinds as numbers, every link at every level one entry.
  struct Entry {
    std::uint64_t path;
    std::int32_t container;
    std::int32_t row;
    std::uint32_t role;
    std::uint32_t kind;
    std::uint32_t link;
  };
  // Sized once, for every link at every level (a page of links holds millions of entries), and laid out by
  // container at once: inner containers first, each container's entries in the order of their links.
  std::vector<std::uint32_t> placed(model.elements.size(), 0);
  for (const Link& link : links) {
    std::int32_t row = link.element;
    for (int level = 0; level < kRowDepth && model.elements[static_cast<std::size_t>(row)].parent >= 0;
         ++level) {
      row = model.elements[static_cast<std::size_t>(row)].parent;
      ++placed[static_cast<std::size_t>(row)];
    }
  }
  std::vector<std::size_t> buckets;  // where each container's entries begin, the last ones first
  std::size_t levels = 0;
  for (std::size_t e = placed.size(); e-- > 0;) {
    if (placed[e] == 0) continue;
    buckets.push_back(levels);
    const std::uint32_t count = placed[e];
    placed[e] = static_cast<std::uint32_t>(levels);  // from here on: the next free place in the bucket
    levels += count;
  }
  buckets.push_back(levels);
  std::vector<Entry> entries(levels);
  std::unordered_map<std::string, std::uint32_t> roleIds;
  std::vector<std::pair<std::string, char>> roleClasses;  // each role's link class and heading
  std::unordered_map<std::string, std::uint32_t> kindIds;
  const auto intern = [](std::unordered_map<std::string, std::uint32_t>& ids, std::string name) {
    return ids.try_emplace(std::move(name), static_cast<std::uint32_t>(ids.size())).first->second;
  };
  const std::string site = UrlHost(address);
  const std::hash<std::string_view> tagHash;
  for (std::size_t i = 0; i < links.size(); ++i) {
    const Element& a = model.elements[static_cast<std::size_t>(links[i].element)];
    // The link's role: its class and the level of the heading it stands in, and below its row its parent's
    // class too; a row's own class ("odd", "hot", "pic") marks no other role.
    std::string linkClass;
    if (const Attribute* cls = a.Find("class")) linkClass = std::string(model.Value(*cls));
    const char heading = HeadingLevel(model, links[i].element);
    std::string withParent = linkClass + kHeading + heading + kParentClass;
    if (a.parent >= 0) {
      if (const Attribute* cls = model.elements[static_cast<std::size_t>(a.parent)].Find("class"))
        withParent += model.Value(*cls);
    }
    const std::uint32_t role = intern(roleIds, linkClass + kHeading + heading);
    const std::uint32_t roleBelowRow = intern(roleIds, std::move(withParent));
    if (roleClasses.size() < roleIds.size()) roleClasses.resize(roleIds.size(), {linkClass, heading});
    const std::uint32_t kind = intern(kindIds, LinkKind(links[i].url, site));
    std::uint64_t path = tagHash("a");
    std::int32_t row = links[i].element;
    for (int level = 0; level < kRowDepth; ++level) {
      const std::int32_t container = model.elements[static_cast<std::size_t>(row)].parent;
      if (container < 0) break;
      entries[placed[static_cast<std::size_t>(container)]++] = {
          path, container, row, level < 2 ? role : roleBelowRow, kind, static_cast<std::uint32_t>(i)};
      // One level up, this container is the row; a heading of any level, as a list's first article may stand
      // under a larger one.
      const std::string_view tag = model.elements[static_cast<std::size_t>(container)].tag;
      path = path * 1099511628211ull ^ tagHash(IsHeading(tag) ? std::string_view("h") : tag);
      row = container;
    }
  }
  // Inner containers first (where two hold the same links, the one whose children are the rows stands), each
  // container's entries by path, role and kind.
  for (std::size_t b = 0; b + 1 < buckets.size(); ++b) {
    std::sort(entries.begin() + static_cast<std::ptrdiff_t>(buckets[b]),
              entries.begin() + static_cast<std::ptrdiff_t>(buckets[b + 1]),
              [](const Entry& x, const Entry& y) {
                if (x.path != y.path) return x.path < y.path;
                if (x.role != y.role) return x.role < y.role;
                if (x.kind != y.kind) return x.kind < y.kind;
                return x.link < y.link;
              });
  }
  std::vector<std::uint32_t>().swap(placed);
  const std::vector<LinkFacts> facts = FactsOf(model, links, address);
  const Neighbours siblings(model);

  std::vector<Draft> drafts;
  std::set<std::vector<std::size_t>> seen;
  std::vector<std::int32_t> placeRows;
  for (std::size_t from = 0; from < entries.size();) {
    const Entry& place = entries[from];
    std::size_t to = from;
    while (to < entries.size() && entries[to].container == place.container && entries[to].path == place.path)
      ++to;
    bool repeats = to - from >= 3;
    if (repeats) {
      placeRows.clear();
      for (std::size_t k = from; k < to; ++k) placeRows.push_back(entries[k].row);
      std::sort(placeRows.begin(), placeRows.end());
      repeats = std::unique(placeRows.begin(), placeRows.end()) - placeRows.begin() >= 3;
    }
    std::vector<std::pair<std::uint32_t, Candidate>> parts;
    for (std::size_t k = from; repeats && k < to;) {
      const Entry& first = entries[k];
      Candidate c{first.container, {}, {}, roleClasses[first.role].first, roleClasses[first.role].second,
                  {first.kind}};
      for (; k < to && entries[k].role == first.role && entries[k].kind == first.kind; ++k) {
        c.links.push_back(entries[k].link);
        c.rows.push_back(entries[k].row);
      }
      parts.emplace_back(first.role, std::move(c));
    }
    from = to;
    for (const Candidate& c : Gathered(std::move(parts), siblings, model, links)) {
      std::vector<std::int32_t> rows = c.rows;
      std::sort(rows.begin(), rows.end());
      if (std::unique(rows.begin(), rows.end()) - rows.begin() < 3) continue;
      const std::size_t lead = RepeatingLead(links, c);
      // Each address once: a thread linked from its title and from its icon is one article; the link with
      // the most text stands for it.
      std::unordered_map<std::string_view, std::size_t> byUrl;
      Candidate unique{c.container, {}, {}};
      for (std::size_t k = 0; k < lead; ++k) {
        unique.links.push_back(c.links[k]);
        unique.rows.push_back(c.rows[k]);
      }
      for (std::size_t k = lead; k < c.links.size(); ++k) {
        const Link& link = links[c.links[k]];
        auto [at, added] = byUrl.emplace(link.url, unique.links.size());
        if (added) {
          unique.links.push_back(c.links[k]);
          unique.rows.push_back(c.rows[k]);
        } else if (const std::string_view standing = ReadTitle(model, links[unique.links[at->second]]);
                   MoreText(standing) ||
                   (!MoreText(ReadTitle(model, link)) && ReadTitle(model, link).size() > standing.size())) {
          unique.links[at->second] = c.links[k];
        }
      }
      if (unique.links.size() < lead + 3) continue;
      std::vector<std::size_t> signature = unique.links;
      std::sort(signature.begin(), signature.end());
      if (!seen.insert(signature).second) continue;
      Draft draft;
      draft.container = unique.container;
      draft.lead = lead;
      // The lead stays on top; the list below it in page order (a link's place among the page's links is its
      // place in the page).
      std::vector<std::size_t> order(unique.links.size());
      for (std::size_t k = 0; k < order.size(); ++k) order[k] = k;
      std::sort(order.begin() + static_cast<std::ptrdiff_t>(lead), order.end(),
                [&](std::size_t x, std::size_t y) { return unique.links[x] < unique.links[y]; });
      std::vector<std::int32_t> elements;
      for (std::size_t k : order) {
        draft.links.push_back(unique.links[k]);
        draft.rows.push_back(unique.rows[k]);
        elements.push_back(links[unique.links[k]].element);
      }
      for (std::size_t k = 0; k < elements.size(); ++k)
        draft.items.push_back(OwnItem(model, elements, k, draft.container));
      draft.ranking = Rank(model, facts, links, draft);
      drafts.push_back(std::move(draft));
    }
  }
  // The best, a few times as many as are wanted, are looked at more closely.
  const auto better = [](const Draft& x, const Draft& y) { return x.ranking.score > y.ranking.score; };
  const std::size_t looked = std::min(drafts.size(), std::max<std::size_t>(64, 4 * limit));
  std::partial_sort(drafts.begin(), drafts.begin() + static_cast<std::ptrdiff_t>(looked), drafts.end(),
                    better);
  drafts.resize(looked);
  // A part of a list never ranks above the list (one section of it, its articles on one site): where a list
  // whose rows each hold one of its links holds all of another's, the other ranks just below it.
  std::vector<std::vector<std::size_t>> members(drafts.size());
  for (std::size_t g = 0; g < drafts.size(); ++g) {
    members[g] = drafts[g].links;
    std::sort(members[g].begin(), members[g].end());
  }
  for (std::size_t whole = 0; whole < drafts.size(); ++whole) {
    if (drafts[whole].ranking.crowded > 0 || drafts[whole].lead > 0) continue;
    for (std::size_t part = 0; part < drafts.size(); ++part) {
      if (part == whole || members[part].size() >= members[whole].size() ||
          drafts[part].ranking.score < drafts[whole].ranking.score ||
          !std::includes(members[whole].begin(), members[whole].end(), members[part].begin(),
                         members[part].end())) {
        continue;
      }
      drafts[part].ranking.score = drafts[whole].ranking.score * 0.99;
    }
  }
  std::stable_sort(drafts.begin(), drafts.end(), better);
  if (drafts.size() > limit) drafts.resize(limit);
  std::vector<LinkGroup> groups;
  for (Draft& draft : drafts) {
    LinkGroup group;
    group.container = draft.container;
    group.lead = draft.lead;
    group.ranking = draft.ranking;
    group.links.reserve(draft.links.size());
    for (std::size_t k = 0; k < draft.links.size(); ++k) {
      Link link = links[draft.links[k]];
      link.row = draft.rows[k];
      link.item = draft.items[k];
      group.links.push_back(std::move(link));
    }
    groups.push_back(std::move(group));
  }
  return groups;
}

std::string RankingReason(const Ranking& r) {
  std::string reason = std::to_string(r.rows) + " rows, titles " + std::to_string(r.titleWidth) + " wide";
  if (r.dated > 0) reason += ", dates in " + std::to_string(r.dated);
  if (r.main) reason += ", main content";
  if (r.listNamed) reason += ", named as a list";
  if (r.navigation) reason += ", among navigation";
  if (r.numbers > 0) reason += ", " + std::to_string(r.numbers) + " titles of numbers or dates";
  if (r.elsewhere > 0) reason += ", " + std::to_string(r.elsewhere) + " links to people, tags or pages";
  if (r.outside > 0) reason += ", " + std::to_string(r.outside) + " to other sites";
  if (r.crowded > 0) reason += ", " + std::to_string(r.crowded) + " sharing a row";
  if (r.summaries > 0) reason += ", " + std::to_string(r.summaries) + " summaries";
  char score[32];
  std::snprintf(score, sizeof score, " (score %.2f)", r.score);
  return reason + score;
}

}  // namespace qw::propose
