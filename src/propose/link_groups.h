#pragma once
// The links of a page and the lists they form: for every element whose children repeat (the rows of a table,
// the items of a list, the blocks of a news column), the links found at the same place in many of its rows.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "propose/page_model.h"

namespace qw::propose {

struct Link {
  std::int32_t index = -1;    // its place among the page's links
  std::int32_t element = -1;  // the <a>
  std::int32_t row = -1;      // set per group: the container's child that holds it
  std::int32_t item = -1;     // set per group: the element holding it alone among the group's links
  const Attribute* href = nullptr;
  std::string_view hrefText;  // as the page writes it
  std::string url;            // as a browser would open it
  std::int32_t firstText = -1;
  std::int32_t longestText = -1;
  // The text that reads as the link's title: one in a heading or a title-like element, else the longest.
  std::int32_t titleText = -1;
  // The first text standing right inside the link, not in an element of it (a title after a badge).
  std::int32_t ownText = -1;
  // Tags between the start tag and the title text.
  int tagsBeforeTitle = 0;
  int textCount = 0;
  bool plain = false;  // nothing inside but one text
  // The name the link gives itself: its aria-label where it has one (a card whose only words are a date and a
  // reading time), else its title attribute; and which of the two it is.
  std::string_view titleAttribute;
  std::string_view titleAttributeName = "title";
  bool labelled = false;  // named by aria-label: a reader hears that name, not the texts inside
};

// What ranks a list above another, as a reader of the proposal is told it.
struct Ranking {
  double score = 0;
  int rows = 0;             // the list's articles
  int titleWidth = 0;       // the middle title's width (a two-byte character counts two)
  int dated = 0;            // rows that show a date beside their link
  int numbers = 0;          // titles of numbers or dates alone
  int elsewhere = 0;        // links to authors, tags, paging or logins
  int outside = 0;          // links to other sites
  int crowded = 0;          // links that share their row with others of the list
  int summaries = 0;        // links named as an article's summary, beside its title
  bool navigation = false;  // in a menu, header, footer, side column or the like
  bool main = false;        // in the page's main content
  bool listNamed = false;   // in an element named as a list of articles
};

// The ranking in a few words: rows, titles, dates, where on the page, and what weighed against it.
std::string RankingReason(const Ranking& ranking);

struct LinkGroup {
  std::int32_t container = -1;
  // Page order, each address once, but for the first `lead` links: a block above the list repeating some of
  // its articles (the newest chapters above a book's chapter list), which the list is read from below.
  std::vector<Link> links;
  std::size_t lead = 0;
  Ranking ranking;
};

// The page's links to pages (not to scripts, mail or places on the same page).
std::vector<Link> PageLinks(const PageModel& model, std::string_view address);

// The repeated link lists, best first, at most `limit`. A list needs three links at least.
std::vector<LinkGroup> RepeatedLinkGroups(const PageModel& model, const std::vector<Link>& links,
                                          std::string_view address, std::size_t limit);

// The text of a link as the list shows it: its title text, trimmed of white space.
std::string_view LinkText(const PageModel& model, const Link& link);
// The title a reader takes from the link: its aria-label where it has one, else its text, else its title
// attribute.
std::string_view ReadTitle(const PageModel& model, const Link& link);
// White space (as the expressions' \s reads it) off both ends.
std::string_view TrimSpace(std::string_view text);

}  // namespace qw::propose
