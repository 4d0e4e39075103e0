#include "watch/watch_queue.h"

#include <algorithm>

#include "storage/database.h"
#include "text/gbk_text.h"

namespace qw {

std::vector<TreeItem> SchemeTreeItems(Connection& main, const std::vector<std::string>& categories) {
  std::vector<TreeItem> items;
  for (std::size_t p = 1; p <= categories.size(); ++p) {
    items.push_back({1, -10 - static_cast<int>(p), 0});
    // The tree's rows in the tree's order; of each only what the queue is made of.
    const ResultTable rows = Query(main, "select id,isdo from rule where class=" + std::to_string(p));
    for (int r = 0; r < rows.RowCount(); ++r) {
      items.push_back({2, ToInteger(rows.Cell(r, 0)), ToInteger(rows.Cell(r, 1)) == 1 ? 1 : 0});
    }
  }
  return items;
}

std::vector<int> ChosenQueue(const std::vector<TreeItem>& tree, const SchemeChoice& choice,
                             std::string& error) {
  switch (choice.kind) {
    case SchemeChoice::kTicked:
      return BuildQueue(tree, kPassMonitoring);
    case SchemeChoice::kAll:
      return BuildQueue(tree, kPassAll);
    case SchemeChoice::kListed:
      break;
  }
  const std::vector<int> every = BuildQueue(tree, kPassAll);
  for (const int id : choice.ids) {
    if (std::find(every.begin(), every.end(), id) == every.end()) {
      error = "no scheme " + std::to_string(id) + " in the database's categories";
      return {};
    }
  }
  std::vector<int> queue;
  for (const int id : every) {
    if (std::find(choice.ids.begin(), choice.ids.end(), id) != choice.ids.end()) queue.push_back(id);
  }
  return queue;
}

}  // namespace qw
