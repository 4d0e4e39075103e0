// Hostile pages against the proposal's bounds: markup that makes an HTML parser copy elements without end,
// expressions that backtrack over a whole page. A proposal refuses such a page or gives up on the list, in
// bounded memory and work, and never ends the program.

#include <gtest/gtest.h>

#include <cstdlib>
#include <stop_token>
#include <string>

#include "extract/pipeline.h"
#include "propose/propose.h"
#include "support/system_facilities.h"
#include "text/encoding.h"

namespace qw {
namespace {

using propose::Proposals;
using propose::ProposeSchemes;

std::string N(int i) { return std::to_string(i); }

// Thousands of different formatting elements left open in a paragraph, then thousands of paragraphs: an
// HTML5 parser rebuilds every formatting element the closed paragraph left open inside each new one, so the
// tree grows with the product of the two.
std::string UnclosedFormatting(int open, int blocks) {
  std::string page = "<html><body><ul class=\"list\">";
  for (int i = 5; i >= 1; --i)
    page += "<li><a href=\"/n/" + N(i) + ".html\">" + Utf8ToGbk("第" + N(i) + "篇文章的标题") + "</a></li>";
  page += "</ul>";
  page += "<p>";
  for (int i = 0; i < open; ++i) page += "<font id=f" + N(i) + ">";
  for (int i = 0; i < blocks; ++i) page += "</p><p>x";
  return page + "</body></html>";
}

bool UnderSanitizer() {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  return true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
  return true;
#endif
#endif
  return false;
}

TEST(ProposalBounds, FormattingLeftOpenStaysWithinMemory) {
  if (UnderSanitizer()) GTEST_SKIP() << "a sanitizer reserves more address space than the limit allows";
  if (!test::AddressSpaceLimitable()) GTEST_SKIP() << "the system limits no process's address space";
  // About 90 KB whose parse tree would take several GiB. In a child with 1 GiB of address space: the page
  // is refused, and the program does not end on the way.
  const std::string page = UnclosedFormatting(3000, 5000);
  const auto refuseWithin1GiB = [&page] {
    if (!test::LimitAddressSpace(1u << 30)) std::exit(2);
    const Proposals p = ProposeSchemes(page, "http://x.example/");
    std::exit(p.outcome == Proposals::kTooLarge ? 0 : 1);
  };
  EXPECT_EXIT(refuseWithin1GiB(), testing::ExitedWithCode(0), "");
  // A sloppy page that leaves a few formatting elements open is proposed for as before.
  const Proposals sloppy = ProposeSchemes(UnclosedFormatting(20, 2000), "http://x.example/");
  ASSERT_EQ(sloppy.outcome, Proposals::kFound);
  EXPECT_EQ(sloppy.candidates.front().articles.size(), 5u);
}

// A list of five links with a script between its rows whose text is "<a " over and over, never closed: every
// expression for the list starts at each "<a" there and reads on to the script's end before it fails.
std::string BacktrackingList(std::size_t junk) {
  std::string script = "<script>var s='";
  while (script.size() < junk) script += "<a ";
  script += "';</script>";
  std::string page = "<html><body><ul class=\"list\">";
  for (int i = 5; i >= 1; --i) {
    page += "<li><a href=\"/n/" + N(i) + ".html\">" + Utf8ToGbk("第" + N(i) + "篇文章的标题") + "</a></li>";
    if (i == 3) page += script;
  }
  return page + "</ul></body></html>";
}

TEST(ProposalBounds, OneBudgetForAllSearches) {
  // Each search over the list stays under the engine's own limit for one search; together they pass the
  // proposal's budget, and the list is given up.
  const Proposals p = ProposeSchemes(BacktrackingList(24'000), "http://x.example/");
  EXPECT_EQ(p.outcome, Proposals::kTooLarge);
  EXPECT_LE(p.statesUsed, propose::kProposalStates);
  // Without the junk the same list is proposed, for a small part of the budget.
  const Proposals clean = ProposeSchemes(BacktrackingList(0), "http://x.example/");
  ASSERT_EQ(clean.outcome, Proposals::kFound);
  EXPECT_EQ(clean.candidates.front().articles.size(), 5u);
  EXPECT_LT(clean.statesUsed, propose::kProposalStates / 100);
}

TEST(ProposalBounds, SharedBudgetRunsOut) {
  const std::string region = "<a 1</a><a 2</a><a 3</a>";
  MatchBudget budget{1'000'000};
  EXPECT_EQ(MatchAll("<a (\\d)", region, budget).size(), 3u);
  EXPECT_FALSE(budget.spent);
  EXPECT_LT(budget.states, 1'000'000);
  budget.states = 0;
  EXPECT_TRUE(MatchAll("<a (\\d)", region, budget).empty());
  EXPECT_TRUE(budget.spent);
}

TEST(ProposalBounds, CancelledProposalEndsAsItsBudgetWould) {
  std::stop_source cancel;
  cancel.request_stop();
  MatchBudget budget{1'000'000, false, cancel.get_token()};
  EXPECT_TRUE(MatchAll("<a", "<a <a <a", budget).empty());
  EXPECT_TRUE(budget.spent);
  // A page proposed for at once otherwise.
  const Proposals p = ProposeSchemes(BacktrackingList(0), "http://x.example/", cancel.get_token());
  EXPECT_EQ(p.outcome, Proposals::kTooLarge);
  EXPECT_TRUE(p.candidates.empty());
}

}  // namespace
}  // namespace qw
