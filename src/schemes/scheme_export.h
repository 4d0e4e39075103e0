#pragma once
// Exporting schemes from the database into a scheme file.

#include <string>
#include <vector>

#include "schemes/scheme_record.h"

namespace qw {

class Connection;

struct SchemeRecords {
  std::vector<SchemeRecord> schemes;
  // Each scheme's category number as the database holds it, for a category the list does not name.
  std::vector<int> classNumbers;
  std::string error;  // GBK; empty on success
};

// The schemes of ids, in that order (every scheme by id when ids is empty), with their options. A scheme's
// category number becomes the name it has in categories (the category list, class 1 first). Fails when the
// database cannot be read or an id names no scheme.
SchemeRecords ReadSchemeRecords(Connection& connection, const std::vector<std::string>& categories,
                                const std::vector<int>& ids);

struct SchemeExport {
  std::string text;   // the file's bytes
  std::string error;  // GBK; empty on success
  int count = 0;
  // The error is that a scheme's category number names no category of the list (an empty list: the
  // settings file that holds it was not found).
  bool categoryUnnamed = false;
};

// The scheme file of those schemes; the cookie only with withCookie. Refused, naming the scheme, when its
// category cannot be named (imported, it would land in another category), and when the file would hold
// what the import refuses (a text without an exact UTF-8 form, an expression or a keyword list that does
// not compile).
SchemeExport ExportSchemes(Connection& connection, const std::vector<std::string>& categories,
                           const std::vector<int>& ids, bool withCookie);

}  // namespace qw
