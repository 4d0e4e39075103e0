#include "propose/propose.h"

#include <algorithm>
#include <new>
#include <stdexcept>
#include <string_view>
#include <type_traits>
#include <vector>

#include "fetch/redirect.h"
#include "propose/address_pattern.h"
#include "propose/feed_scheme.h"
#include "propose/link_groups.h"
#include "propose/page_model.h"
#include "propose/scheme_builder.h"
#include "text/gbk_text.h"

namespace qw::propose {
namespace {

// The candidates move as their vector grows; their articles must stay where they are, as the addresses of
// each list offered are views of them.
static_assert(std::is_nothrow_move_constructible_v<ProposedScheme>);

// Feeds a page may announce that are fetched to be offered.
constexpr std::size_t kFeedsTried = 2;

// Whether a page that shows no list is mostly script (the parser keeps scripts out of its tree, so they are
// measured in the page's bytes): its scripts outweigh its texts, and it has few links.
bool MostlyScripts(const PageModel& model, std::size_t links) {
  const std::string lowered = Lower(model.page);
  std::size_t scripts = 0;
  std::size_t scriptBytes = 0;
  for (std::size_t at = lowered.find("<script"); at != std::string::npos;
       at = lowered.find("<script", at + 1)) {
    ++scripts;
    const std::size_t end = lowered.find("</script", at);
    scriptBytes += (end == std::string::npos ? lowered.size() : end) - at;
    if (end == std::string::npos) break;
    at = end;
  }
  std::size_t textBytes = 0;
  for (const TextRun& t : model.texts) textBytes += t.end - t.start;
  return scripts > 0 && links < 10 && scriptBytes > textBytes;
}

// Lists looked at closely: building a scheme runs the pass's steps over the page a few times per list.
constexpr std::size_t kListsTried = 12;

// The address relative links resolve against: the first <base> with an href, itself resolved against the
// page's address; the page's address where there is none, or where it names no http or https address.
std::string LinkBase(const PageModel& model, std::string_view address) {
  if (address.empty()) return {};
  for (const Element& e : model.elements) {
    if (e.tag != "base") continue;
    const Attribute* href = e.Find("href");
    if (href == nullptr || !href->hasValue) continue;
    const std::string_view value = TrimSpace(model.Value(*href));
    if (value.empty()) break;
    std::string resolved = ResolveRedirect(address, DecodeAmpersands(value));
    return resolved.empty() ? std::string(address) : resolved;
  }
  return std::string(address);
}

Proposals Propose(std::string_view page, std::string_view address, const std::stop_token& stop) {
  Proposals result;
  if (page.empty()) {
    result.outcome = Proposals::kEmptyPage;
    return result;
  }
  if (LooksLikeFeed(page)) {
    MatchBudget budget{kProposalStates, false, stop};
    std::optional<ProposedScheme> feed = FeedScheme(page, budget);
    result.statesUsed = kProposalStates - budget.states;
    if (feed) {
      feed->feed = true;
      result.candidates.push_back(std::move(*feed));
      result.outcome = Proposals::kFound;
    } else {
      result.outcome = budget.spent ? Proposals::kTooLarge : Proposals::kNothingRepeats;
    }
    return result;
  }
  PageModel model;
  switch (ParsePage(page, model)) {
    case ParseOutcome::kTooDeep:
      result.outcome = Proposals::kTooDeep;
      return result;
    case ParseOutcome::kTooLarge:
      result.outcome = Proposals::kTooLarge;
      return result;
    case ParseOutcome::kParsed:
      break;
  }
  // Links are made whole as a browser makes them: against the page's <base href> where it names one.
  const std::string base = LinkBase(model, address);
  std::vector<Link> links = PageLinks(model, base);
  result.feeds = AnnouncedFeeds(model, base, address, kFeedsTried);
  const std::vector<LinkGroup> groups = RepeatedLinkGroups(model, links, address, kListsTried);
  // The groups hold their own links: the page's are let go before the schemes are built.
  const std::size_t linkCount = links.size();
  std::vector<Link>().swap(links);
  // The addresses of each list offered, sorted: views of its articles' own, which stay where they are as the
  // candidates move.
  std::vector<std::vector<std::string_view>> offered;
  MatchBudget budget{kProposalStates, false, stop};
  for (const LinkGroup& group : groups) {
    std::optional<ProposedScheme> scheme = BuildScheme(model, group, base, budget, result.candidates.empty());
    result.statesUsed = kProposalStates - budget.states;
    if (budget.spent) break;  // the lists after this one are not looked at either
    if (!scheme) continue;
    // A list offered already is not offered again in part (the same list less its pinned rows, one of its
    // sections, a column repeating its newest articles).
    std::vector<std::string_view> urls;
    urls.reserve(scheme->articles.size());
    for (const ProposedArticle& article : scheme->articles) urls.push_back(article.url);
    std::sort(urls.begin(), urls.end());
    urls.erase(std::unique(urls.begin(), urls.end()), urls.end());
    if (std::any_of(offered.begin(), offered.end(), [&](const std::vector<std::string_view>& o) {
          return std::includes(o.begin(), o.end(), urls.begin(), urls.end());
        })) {
      continue;
    }
    scheme->reason = RankingReason(group.ranking);
    result.candidates.push_back(std::move(*scheme));
    offered.push_back(std::move(urls));
    if (result.candidates.size() == kMostProposals) break;
  }
  if (!result.candidates.empty()) {
    result.outcome = Proposals::kFound;
  } else {
    result.outcome = budget.spent ? Proposals::kTooLarge : Proposals::kNothingRepeats;
    result.builtByScripts = !budget.spent && MostlyScripts(model, linkCount);
  }
  return result;
}

}  // namespace

void OfferAnnouncedFeeds(Proposals& proposals, const std::function<std::string(const std::string&)>& fetch,
                         const std::stop_token& stop) {
  std::size_t at = proposals.candidates.empty() ? 0 : 1;
  for (const std::string& address : proposals.feeds) {
    std::string text = fetch(address);
    // Only a feed's text gives a feed's candidate: a page served in its place is not proposed for.
    if (text.empty() || !LooksLikeFeed(text)) continue;
    Proposals fed = ProposeSchemes(text, address, stop);
    if (fed.candidates.empty() || !fed.candidates.front().feed) continue;
    ProposedScheme feed = std::move(fed.candidates.front());
    feed.address = address;
    feed.page = std::move(text);
    proposals.candidates.insert(proposals.candidates.begin() + static_cast<std::ptrdiff_t>(at++),
                                std::move(feed));
    proposals.outcome = Proposals::kFound;
    proposals.builtByScripts = false;
  }
}

Proposals ProposeSchemes(std::string_view page, std::string_view address, const std::stop_token& stop) {
  // A page is hostile input: whatever it asks of memory ends this proposal, never the program.
  try {
    return Propose(page, address, stop);
  } catch (const std::bad_alloc&) {
  } catch (const std::length_error&) {
  }
  Proposals refused;
  refused.outcome = Proposals::kTooLarge;
  return refused;
}

}  // namespace qw::propose
