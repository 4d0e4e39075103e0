#pragma once
// The indexes the program's statements on info need, made when a database is opened: a database made by an
// older version, or by hand, may lack them, and every look-up would then read all of a scheme's articles.

namespace qw {

class Connection;

// Creates the missing ones ("create index if not exists"); the columns of info stay as they are. False when
// the database refused (read-only, say): the program works without them, only slower.
bool EnsureArticleIndexes(Connection& main);

}  // namespace qw
