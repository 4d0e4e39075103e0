#pragma once
// A proposed scheme: every field the scheme editor's data and capture boxes need, and the articles that a
// first monitoring pass of it would store from the page it was proposed from.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "extract/pipeline.h"

namespace qw::propose {

// All texts GBK.
struct ProposedArticle {
  std::string title;
  std::string url;
  std::string id;  // the id group's text; empty outside 比较文章ID

  bool operator==(const ProposedArticle&) const = default;
};

// One more article on the page, as a list grows: the row's markup put in at byte `at`, and the article a pass
// stores from it.
struct AddedRow {
  std::size_t at = 0;
  std::string markup;
  ProposedArticle article;
};

// The page with the row put in.
std::string WithRow(std::string_view page, const AddedRow& row);

struct ProposedScheme {
  std::string before;
  std::string after;
  std::string regular;
  std::string tindex;
  std::string uindex;
  std::string oindex;
  std::string buquan;
  int type = 0;  // 0 时间倒序, 2 时间正序, 8 比较文章ID
  std::vector<ProposedArticle> articles;
  bool feed = false;  // over the items of an RSS or Atom feed
  // Where the scheme reads its page, GBK: empty for the page proposed from; the feed's address where the page
  // announced a feed on its own site and the candidate is that feed's.
  std::string address;
  // The text it was proposed from where that is not the page's own (an announced feed's), GBK.
  std::string page;
  // The row its later passes were proven on: the second stores exactly its article, the third nothing.
  AddedRow proof;
  // Why it ranks where it does among the candidates: its rows, titles, dates and place on the page.
  std::string reason;
};

// What the first monitoring pass of the scheme would store from this page, in page order: the region cut,
// every hit of the expression, the template filled, and in 比较文章ID only the hits with an id above 0. A
// hit whose title and address an earlier hit had is stored once. The same steps and functions as the pass.
// With a budget, the matching is charged to it; a search that runs it out gives no articles.
std::vector<ProposedArticle> FirstPassArticles(const ProposedScheme& scheme, std::string_view page,
                                               MatchBudget* budget = nullptr);

// The same first pass with what a later one is judged against: its region's start in the page and every hit
// of the region (with hits.size() > articles.size() where the region shows an article more than once). With
// wantedHits, a region with any other number of hits is left at its hits: its articles are not made.
struct FirstPassRun {
  std::size_t regionStart = 0;
  std::size_t regionSize = 0;
  std::vector<Hit> hits;
  std::vector<ProposedArticle> articles;
};
FirstPassRun RunFirstPass(const ProposedScheme& scheme, std::string_view page, MatchBudget* budget,
                          std::optional<std::size_t> wantedHits = std::nullopt);

}  // namespace qw::propose
