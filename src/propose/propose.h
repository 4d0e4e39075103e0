#pragma once
// Proposing schemes for a list page: the page's repeated article links found with an HTML5 parser, and for
// the best lists a scheme that the monitoring pass would run to store exactly those articles.

#include <cstddef>
#include <functional>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include "propose/proposal.h"

namespace qw::propose {

inline constexpr std::size_t kMostProposals = 5;

struct Proposals {
  enum Outcome {
    kFound,           // candidates, best first
    kEmptyPage,       // nothing to look at (a fetch that failed gives an empty page)
    kNothingRepeats,  // no list of article links repeats on the page
    kTooDeep,         // elements nested beyond anything a browser lays out
    kTooLarge,        // the page's tree, or the work on it, would pass the proposal's bounds
  };
  Outcome outcome = kNothingRepeats;
  std::vector<ProposedScheme> candidates;
  // The expression engine's states the proposal used, out of kProposalStates.
  std::ptrdiff_t statesUsed = 0;
  // The feeds the page announces on its own site (GBK addresses), for OfferAnnouncedFeeds to fetch.
  std::vector<std::string> feeds;
  // Nothing repeats, and the page's source is mostly scripts: the list is likely built in the browser, where
  // 浏览器渲染 would find it.
  bool builtByScripts = false;
};

// The engine's states one proposal may use over all its searches: a page whose expressions backtrack without
// end is given up within about a second, after its parse. Ordinary pages use a fraction of it: a 300 KB board
// 2 million, a list of 42,000 articles in a 16 MiB page 42 million.
inline constexpr std::ptrdiff_t kProposalStates = 100'000'000;

// page: GBK text as the monitoring pass sees it (converted and flattened); address: where the page lives,
// against which relative links are made whole (empty keeps them as the page writes them). Once stop is
// requested the proposal's budget counts as spent: it ends within one search, as kTooLarge.
Proposals ProposeSchemes(std::string_view page, std::string_view address, const std::stop_token& stop = {});

// Feeds a page announces, offered among its candidates: each of proposals.feeds fetched with fetch (its GBK
// text as a pass reads it, flattened; empty where nothing came) and, where its items make a scheme, that
// scheme added after the page's best list, with the feed's address and text. A page without a list of its
// own gets the feed as its first candidate.
void OfferAnnouncedFeeds(Proposals& proposals, const std::function<std::string(const std::string&)>& fetch,
                         const std::stop_token& stop = {});

}  // namespace qw::propose
