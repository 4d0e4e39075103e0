// Lays the starter database: qw-initdb SCHEMA.sql TARGET.sdb
// Creates TARGET from the schema when nothing is there; an existing file or link is never touched.

#include <sqlite3.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "system/command_line.h"
#include "system/files.h"

int main(int argc, char** argv) {
  const std::vector<std::string> arguments = qw::StartCommandLineTool(argc, argv);
  if (arguments.size() != 2) {
    std::fprintf(stderr, "usage: qw-initdb SCHEMA.sql TARGET.sdb\n");
    return 2;
  }
  const std::filesystem::path target = qw::PathFromUtf8(arguments[1]);
  std::error_code ec;
  // A symbolic link counts as a database even when what it names is missing (a drive not mounted, say):
  // replacing it would cut the user's link.
  if (std::filesystem::exists(std::filesystem::symlink_status(target, ec))) return 0;

  std::ifstream schemaFile(qw::PathFromUtf8(arguments[0]), std::ios::binary);
  if (!schemaFile) {
    std::fprintf(stderr, "qw-initdb: cannot read %s\n", arguments[0].c_str());
    return 1;
  }
  std::ostringstream schema;
  schema << schemaFile.rdbuf();

  // Build beside the target and rename at the end, so a failure never leaves a half-made database.
  std::filesystem::path temporary = target;
  temporary += ".new";
  std::filesystem::remove(temporary, ec);
  sqlite3* db = nullptr;
  int rc = sqlite3_open_v2(qw::PathUtf8(temporary).c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
  char* error = nullptr;
  if (rc == SQLITE_OK) rc = sqlite3_exec(db, schema.str().c_str(), nullptr, nullptr, &error);
  if (rc != SQLITE_OK) {
    std::fprintf(stderr, "qw-initdb: %s\n", error != nullptr ? error : sqlite3_errmsg(db));
    sqlite3_free(error);
    sqlite3_close(db);
    std::filesystem::remove(temporary, ec);
    return 1;
  }
  sqlite3_close(db);
  std::filesystem::rename(temporary, target, ec);
  if (ec) {
    std::fprintf(stderr, "qw-initdb: %s\n", ec.message().c_str());
    return 1;
  }
  std::printf("Laid a starter database at %s\n", qw::PathUtf8(target).c_str());
  return 0;
}
