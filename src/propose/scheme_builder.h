#pragma once
// From one repeated link list of a page to a scheme that collects exactly its articles: the markers around
// the list, the expression that matches one article, the address template and the judging mode. Tried
// through the monitoring pass's own steps before it is offered.

#include <optional>
#include <string_view>

#include "extract/pipeline.h"
#include "propose/link_groups.h"
#include "propose/page_model.h"
#include "propose/proposal.h"

namespace qw::propose {

// Every search it runs is charged to budget; a list whose search runs it out is given up. With readSpare, the
// expression also reads the rows' spare text where they show one (WithSpareGroup): the best list's scheme
// gets it, the others are spared the searches.
std::optional<ProposedScheme> BuildScheme(const PageModel& model, const LinkGroup& group,
                                          std::string_view address, MatchBudget& budget,
                                          bool readSpare = true);

}  // namespace qw::propose
