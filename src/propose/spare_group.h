#pragma once
// The spare group (备用索引) of a proposed scheme: where every row of the list shows, after its title link, a
// date, an author or a count, the expression reads that text too, and `oindex` names its group.

#include <span>

#include "extract/pipeline.h"
#include "propose/link_groups.h"
#include "propose/page_model.h"
#include "propose/proposal.h"

namespace qw::propose {

// The scheme, proven over its passes on model's page, with a spare group where the rows of links show one:
// the first date after each title link, else the first text after it where those texts differ from row to
// row. Taken only where the first pass then stores the same articles, each with its row's text, and the
// later passes stay proven; else the scheme as it was. Every search is charged to budget.
ProposedScheme WithSpareGroup(const PageModel& model, std::span<const Link> links, ProposedScheme scheme,
                              MatchBudget& budget);

}  // namespace qw::propose
