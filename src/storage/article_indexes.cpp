#include "storage/article_indexes.h"

#include "storage/database.h"

namespace qw {

bool EnsureArticleIndexes(Connection& main) {
  // A scheme's view and the favourites read the newest 100 rows of one scheme or of the flag; the look-up
  // before a scheme's pass stores an article asks for one scheme's article at one address.
  return ExecuteAtomically(main,
                           "create index if not exists info_planid on info(planid);"
                           "create index if not exists info_issoucang on info(issoucang);"
                           "create index if not exists info_planid_url on info(planid,url)");
}

}  // namespace qw
