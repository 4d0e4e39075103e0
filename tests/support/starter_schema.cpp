#include "support/starter_schema.h"

#include "starter_schema_sql.h"

namespace qw::test {

std::string StarterSchema() { return qw::embedded::kStarterSchemaSql; }

}  // namespace qw::test
