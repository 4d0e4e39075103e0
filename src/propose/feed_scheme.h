#pragma once
// Feeds: a scheme over the items of an RSS or Atom document (a feed is a page whose expression matches its
// items), and the feeds a page announces in its head.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "extract/pipeline.h"
#include "propose/page_model.h"
#include "propose/proposal.h"

namespace qw::propose {

// Whether the text is an RSS (0.9x, 1.0, 2.0) or Atom document: its first element, after the XML
// declaration, comments and white space, is <rss>, <rdf:RDF> or <feed>.
bool LooksLikeFeed(std::string_view page);

// A scheme storing every item of the feed: its title (CDATA unwrapped, kept as plain text) and its link (an
// Atom entry's alternate link; an RSS item's <link>, else its permalink <guid>). Nothing where the feed has
// no item with both.
std::optional<ProposedScheme> FeedScheme(std::string_view page, MatchBudget& budget);

// The feeds the page announces (<link rel="alternate" type="application/rss+xml" href=…>, Atom alike), made
// whole against base, that live on the site of address: the program contacts no host the user did not name,
// so a feed on another site is left out. At most `limit`, in page order, each once.
std::vector<std::string> AnnouncedFeeds(const PageModel& model, std::string_view base,
                                        std::string_view address, std::size_t limit);

}  // namespace qw::propose
