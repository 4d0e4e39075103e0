// Every candidate offered for every corpus page, run through the real monitoring pass over the page and the
// page's next state (one more article where its list grows): the second pass stores exactly the new
// article, once, and a third over the same page stores nothing.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "propose/corpus.h"
#include "propose/propose.h"
#include "propose/second_pass.h"
#include "text/encoding.h"

namespace qw {
namespace {

struct Count {
  int candidates = 0;
  int proven = 0;
};

// Whether the scheme keeps working past its first pass over the page, with the pass's own storing.
testing::AssertionResult KeepsWorking(test::PagePasses& passes, const propose::ProposedScheme& c,
                                      const std::string& page) {
  const propose::AddedRow& row = c.proof;
  if (row.markup.empty() || row.article.title != propose::AddedTitle()) {
    return testing::AssertionFailure() << "no next state";
  }
  const std::string grown = propose::WithRow(page, row);
  // The next state holds the list with one more article, as a first pass of the scheme finds it there.
  if (propose::FirstPassArticles(c, grown).size() != c.articles.size() + 1) {
    return testing::AssertionFailure() << "the added row is not a row of the list";
  }
  const int id = passes.Add(c);
  const std::size_t first = passes.Pass(id, page).size();
  if (first != c.articles.size()) {
    return testing::AssertionFailure() << "first pass stored " << first << " of " << c.articles.size();
  }
  const std::vector<std::pair<std::string, std::string>> second = passes.Pass(id, grown);
  const std::vector<std::pair<std::string, std::string>> wanted{{row.article.title, row.article.url}};
  if (second != wanted) {
    testing::AssertionResult failure = testing::AssertionFailure();
    failure << "second pass stored " << second.size() << ":";
    for (const auto& [title, url] : second)
      failure << "\n  " << GbkToUtf8(title) << " <" << GbkToUtf8(url) << ">";
    return failure;
  }
  const std::size_t third = passes.Pass(id, grown).size();
  if (third != 0) return testing::AssertionFailure() << "third pass stored " << third;
  return testing::AssertionSuccess();
}

Count ProveSet(const std::string& set) {
  Count count;
  test::PagePasses passes;
  for (const test::CorpusPage& p : test::Corpus(set)) {
    const propose::Proposals proposals = propose::ProposeSchemes(p.page, Utf8ToGbk(p.address));
    for (std::size_t i = 0; i < proposals.candidates.size(); ++i) {
      SCOPED_TRACE(set + "/" + p.name + " candidate " + std::to_string(i + 1));
      const propose::ProposedScheme& c = proposals.candidates[i];
      // A row's counts link to its article too (replies, seeders): a list of numbers is no list of titles.
      EXPECT_FALSE(std::all_of(c.articles.begin(), c.articles.end(), [](const propose::ProposedArticle& a) {
        return a.title.find_first_not_of("0123456789") == std::string::npos;
      })) << GbkToUtf8(c.regular);
      const testing::AssertionResult kept = KeepsWorking(passes, c, p.page);
      EXPECT_TRUE(kept) << GbkToUtf8(c.regular);
      ++count.candidates;
      count.proven += kept ? 1 : 0;
    }
  }
  std::printf("%s: %d of %d candidates keep working past their first pass\n", set.c_str(), count.proven,
              count.candidates);
  return count;
}

TEST(SecondPassCorpus, EveryCandidateKeepsWorking) {
  // Floors under the candidates offered when this was written.
  for (const auto& [set, floor] : {std::pair{"tuning", 70}, std::pair{"heldout", 48}, std::pair{"shapes", 20},
                                   std::pair{"shapes-heldout", 14}, std::pair{"shapes-unseen", 14}}) {
    const Count count = ProveSet(set);
    EXPECT_GE(count.candidates, floor) << set;
    EXPECT_EQ(count.proven, count.candidates) << set;
  }
}

}  // namespace
}  // namespace qw
