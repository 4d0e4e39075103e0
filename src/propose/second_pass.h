#pragma once
// Proving a candidate over the passes after its first: the page as it stands once one more article came, and
// the monitoring pass's own judging run over it with what the first pass left behind (its marker and highest
// id). A scheme that loses the new article, stores it twice or stores old ones again is never offered.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "extract/pipeline.h"
#include "propose/proposal.h"

namespace qw::propose {

// The title the added article carries: no list page writes it (GBK).
std::string AddedTitle();

// A copy of the row [rowStart, rowEnd) of page, to be put before the row (atTop) or after it. The copy
// carries AddedTitle() wherever the row wrote the copied article's title (with sameTitle, that title again: a
// daily thread named as yesterday's), and where newId is given, newId wherever the row wrote the copied
// article's id as a number of its own.
AddedRow CopyRow(std::string_view page, std::uint32_t rowStart, std::uint32_t rowEnd, bool atTop,
                 const ProposedArticle& copied, std::string_view newId, bool sameTitle = false);

enum class LaterProof {
  kProven,       // the second pass stores exactly the row's article, the third nothing
  kRegionFault,  // the region, or the marker it leaves, fails them: other markers may not
  kRowFault,     // the expression finds no such article in the row wherever the region lies
  kExhausted,    // the budget ran out
};

// Whether the scheme, whose first pass over page is first (its articles the scheme's), stores exactly the
// row's article from the page with the row on its second pass, and nothing on a third over the same page.
// Every search, and every copy of the page, is charged to budget.
LaterProof ProveLaterPasses(const ProposedScheme& scheme, std::string_view page, const AddedRow& row,
                            const FirstPassRun& first, MatchBudget& budget);

}  // namespace qw::propose
