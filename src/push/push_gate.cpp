#include "push/push_gate.h"

#include "push/push_outbox.h"
#include "storage/database.h"

namespace qw {
namespace {

// data_version moves with every commit of another connection, schema_version with every change of the
// schema, this connection's included.
std::string Versions(Connection& connection) {
  const ResultTable versions =
      Query(connection,
            "select data_version||' '||(select schema_version from pragma_schema_version) from "
            "pragma_data_version");
  return versions.RowCount() > 0 ? versions.Cell(0, 0) : std::string();
}

}  // namespace

std::optional<std::int64_t> PushGate::Ready(Connection& connection) {
  std::lock_guard lock(mutex_);
  const std::string versions = Versions(connection);
  if (!versions.empty() && versions == versions_) return ready_;
  ready_ = PushRoundsReady(connection);
  // Read again: making the tables moved the schema's version.
  versions_ = Versions(connection);
  return ready_;
}

}  // namespace qw
