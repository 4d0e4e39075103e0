// The proposal measured on list pages written after the markup of the engines people watch: the best
// candidate's articles against those a reader of each page wants, title and address, none missing and none
// more, page by page; and what a first monitoring pass of each candidate stores against what it shows.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "propose/corpus.h"
#include "propose/propose.h"
#include "text/encoding.h"

namespace qw {
namespace {

// How well the addresses got match the addresses wanted.
double F1(const std::set<std::string>& got, const std::set<std::string>& wanted) {
  std::size_t both = 0;
  for (const std::string& url : got) both += wanted.count(url);
  if (both == 0) return 0;
  const double precision = static_cast<double>(both) / static_cast<double>(got.size());
  const double recall = static_cast<double>(both) / static_cast<double>(wanted.size());
  return 2 * precision * recall / (precision + recall);
}

// The articles shown against those wanted, one by one in page order, with the first that differ named.
testing::AssertionResult SameArticles(const std::vector<std::pair<std::string, std::string>>& shown,
                                      const std::vector<std::pair<std::string, std::string>>& wanted) {
  if (shown == wanted) return testing::AssertionSuccess();
  testing::AssertionResult failure = testing::AssertionFailure();
  failure << shown.size() << " articles shown, " << wanted.size() << " wanted";
  int named = 0;
  for (std::size_t i = 0; i < std::max(shown.size(), wanted.size()) && named < 3; ++i) {
    const auto at = [i](const auto& list) {
      return i < list.size() ? list[i].first + " <" + list[i].second + ">" : std::string("(none)");
    };
    if (at(shown) == at(wanted)) continue;
    ++named;
    failure << "\n  article " << i + 1 << " shown:  " << at(shown) << "\n  article " << i + 1
            << " wanted: " << at(wanted);
  }
  return failure;
}

struct Figures {
  int pages = 0;
  int exact = 0;  // the best candidate shows just the articles wanted, titles and addresses
  int close = 0;  // its addresses reach an F1 of 0.9 at least
  int known = 0;  // pages known to be shown in part
  double sumF1 = 0;
};

// Measures a set, and fails on each page whose best candidate misses an article wanted, shows one more, or
// shows one with another title or address.
Figures Measure(const std::string& set) {
  Figures f;
  test::PagePasses pass;
  for (const test::CorpusPage& p : test::Corpus(set)) {
    SCOPED_TRACE(set + "/" + p.name);
    const propose::Proposals proposals = propose::ProposeSchemes(p.page, Utf8ToGbk(p.address));
    std::vector<std::pair<std::string, std::string>> shown;
    if (!proposals.candidates.empty()) {
      for (const propose::ProposedArticle& a : proposals.candidates.front().articles) {
        shown.emplace_back(GbkToUtf8(a.title), GbkToUtf8(a.url));
      }
      // Every candidate shows what the pass would store, no more and no less.
      for (const propose::ProposedScheme& c : proposals.candidates) {
        std::set<std::pair<std::string, std::string>> articles;
        for (const propose::ProposedArticle& a : c.articles) articles.emplace(a.title, a.url);
        EXPECT_EQ(articles.size(), c.articles.size()) << c.regular;
        EXPECT_EQ(pass.Stored(c, p.page), articles) << c.regular;
      }
    }
    std::set<std::string> got;
    std::set<std::string> wanted;
    for (const auto& [title, url] : shown) got.insert(url);
    for (const auto& [title, url] : p.wanted) wanted.insert(url);
    const double f1 = F1(got, wanted);
    if (p.known.empty()) {
      EXPECT_TRUE(SameArticles(shown, p.wanted));
    } else {
      // A page the proposal is known to show in part: what it shows is wanted, title and address, and most of
      // what is wanted is shown.
      const std::set<std::pair<std::string, std::string>> all(p.wanted.begin(), p.wanted.end());
      for (const auto& article : shown)
        EXPECT_EQ(all.count(article), 1u) << article.first << " " << article.second;
      EXPECT_GE(f1, 0.85) << p.known;
      ++f.known;
    }
    std::printf("  %-28s F1 %.2f (%zu shown, %zu wanted)\n", p.name.c_str(), f1, shown.size(),
                p.wanted.size());
    ++f.pages;
    f.sumF1 += f1;
    f.close += f1 >= 0.9 ? 1 : 0;
    f.exact += shown == p.wanted ? 1 : 0;
  }
  std::printf("%s: %d pages, %d shown exactly, %d at F1 0.9, %d known in part, mean address F1 %.3f\n",
              set.c_str(), f.pages, f.exact, f.close, f.known, f.sumF1 / std::max(1, f.pages));
  return f;
}

TEST(ProposalCorpus, PagesTunedOn) {
  const Figures f = Measure("tuning");
  EXPECT_GE(f.pages, 39);
  EXPECT_GE(f.close, 39);
  EXPECT_GE(f.exact, 39);
}

// Pages of other engines, written before the proposal was tuned for their shapes and kept out of its tuning.
TEST(ProposalCorpus, PagesHeldOut) {
  const Figures f = Measure("heldout");
  EXPECT_GE(f.pages, 21);
  EXPECT_GE(f.close, 21);
  EXPECT_GE(f.exact, 21);
}

// The shapes where proposals went wrong on real pages: a list whose links lead to many sites or sections,
// one under headed sections, a board's rows with their author, last poster and pages, release notes full of
// links, a long table, a list beside a longer menu, a chapter list growing at the bottom.
TEST(ProposalCorpus, PagesOfEachShape) {
  const Figures f = Measure("shapes");
  EXPECT_GE(f.pages, 10);
  EXPECT_EQ(f.exact, f.pages);
}

// Pages of the same shapes, written before the proposal was changed for them and kept out of its tuning; on
// their first run 5 of 9 were shown exactly, and what they showed was then mended.
TEST(ProposalCorpus, PagesOfEachShapeHeldOut) {
  const Figures f = Measure("shapes-heldout");
  EXPECT_GE(f.pages, 9);
  EXPECT_EQ(f.exact, f.pages);
}

// More pages of the shapes, written after the first held-out ones were looked at and kept from the proposal
// until its last change: 8 of 9 shown exactly on their first run, the ninth known to be shown in part.
TEST(ProposalCorpus, PagesOfEachShapeUnseen) {
  const Figures f = Measure("shapes-unseen");
  EXPECT_GE(f.pages, 9);
  EXPECT_EQ(f.exact + f.known, f.pages);
}

}  // namespace
}  // namespace qw
