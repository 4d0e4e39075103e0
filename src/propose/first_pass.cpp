#include <algorithm>
#include <string_view>
#include <unordered_set>
#include <utility>

#include "extract/collect_scheme.h"
#include "extract/pipeline.h"
#include "propose/proposal.h"
#include "text/gbk_text.h"

namespace qw::propose {

FirstPassRun RunFirstPass(const ProposedScheme& scheme, std::string_view page, MatchBudget* budget,
                          std::optional<std::size_t> wantedHits) {
  FirstPassRun run;
  // A new scheme has no last-article marker, so the markers stand as they are.
  const std::string_view region = RegionView(page, scheme.before, scheme.after);
  if (region.empty()) return run;
  run.regionStart = static_cast<std::size_t>(region.data() - page.data());
  run.regionSize = region.size();
  run.hits = budget != nullptr ? MatchAll(scheme.regular, region, *budget) : MatchAll(scheme.regular, region);
  if (budget != nullptr && budget->spent) {
    run.hits.clear();
    return run;
  }
  if (wantedHits && run.hits.size() != *wantedHits) return run;
  const std::vector<std::string> placeholders = TemplatePlaceholders(scheme.buquan);
  const int titleGroup = ToInteger(scheme.tindex);
  const int idGroup = ToInteger(scheme.uindex);
  // Each article looked up by views of its stored title and address: the articles never move, as they are
  // sized for every hit at once.
  struct PairHash {
    std::size_t operator()(const std::pair<std::string_view, std::string_view>& p) const {
      const std::hash<std::string_view> hash;
      return hash(p.first) * 1099511628211ull ^ hash(p.second);
    }
  };
  std::unordered_set<std::pair<std::string_view, std::string_view>, PairHash> stored;
  stored.reserve(run.hits.size());
  run.articles.reserve(run.hits.size());
  for (const Hit& hit : run.hits) {
    ProposedArticle article;
    if (scheme.type == kRisingId) {
      article.id = GroupText(hit, idGroup);
      if (ToInteger(article.id) <= 0) continue;
    }
    article.title = GroupText(hit, titleGroup);
    article.url = ComposeArticleUrl(scheme.buquan, placeholders, hit);
    // The first pass looks each article up before storing it.
    if (stored.count({article.title, article.url}) > 0) continue;
    const ProposedArticle& kept = run.articles.emplace_back(std::move(article));
    stored.emplace(kept.title, kept.url);
  }
  return run;
}

std::vector<ProposedArticle> FirstPassArticles(const ProposedScheme& scheme, std::string_view page,
                                               MatchBudget* budget) {
  return RunFirstPass(scheme, page, budget).articles;
}

std::string WithRow(std::string_view page, const AddedRow& row) {
  const std::size_t at = std::min(row.at, page.size());
  std::string grown;
  grown.reserve(page.size() + row.markup.size());
  grown.append(page.substr(0, at)).append(row.markup).append(page.substr(at));
  return grown;
}

}  // namespace qw::propose
