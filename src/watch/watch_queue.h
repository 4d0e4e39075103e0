#pragma once
// The schemes a monitor without a window watches, in the order the window's tree lists them: the categories
// as the settings list them, each category's schemes in the table's order. A scheme whose category the list
// lacks is in no tree, and so in no queue.

#include <string>
#include <vector>

#include "monitor/monitor_worker.h"

namespace qw {

class Connection;

// The tree's items (categories at level 1, schemes at level 2, ticked as 默认勾选 says) for the categories
// named in the settings.
std::vector<TreeItem> SchemeTreeItems(Connection& main, const std::vector<std::string>& categories);

// Which schemes: those ticked (默认勾选), every one, or the ids listed.
struct SchemeChoice {
  enum Kind { kTicked, kAll, kListed } kind = kTicked;
  std::vector<int> ids;
};

// The queue of the choice, in tree order. An id listed that names no scheme of the tree leaves the queue
// empty and error saying which (UTF-8).
std::vector<int> ChosenQueue(const std::vector<TreeItem>& tree, const SchemeChoice& choice,
                             std::string& error);

}  // namespace qw
