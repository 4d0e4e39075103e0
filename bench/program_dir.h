#pragma once
// A program directory as a user with a long watch list has one, for the benchmarks that start the programs.

#include <filesystem>
#include <string>

#include "storage/database.h"
#include "storage/settings_file.h"
#include "support/board_server.h"
#include "support/starter_schema.h"
#include "text/encoding.h"

namespace qw::bench {

// What a real scheme holds beyond the board's: a browser's identification, a name, its last article.
inline constexpr char kBrowser[] =
    "Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/120.0.0.0 "
    "Safari/537.36";

// mavo.sdb and mavonet.ini in dir: schemes 1 to count in ten categories, every one ticked, each watching
// the board of its id with its marker at "Topic 20" (a board of twenty topics holds nothing new).
inline void LayProgramDirectory(const std::filesystem::path& dir, const test::BoardServer& board, int count) {
  Connection connection;
  OpenDatabase(connection, dir / "mavo.sdb", true);
  Execute(connection, test::StarterSchema());
  std::string sql = "begin;";
  for (int id = 1; id <= count; ++id) {
    sql += board.SchemeInsert(id, 1 + id % 10, Utf8ToGbk("论坛版块") + std::to_string(id), id, 0, true);
    sql += "update rule set ua='" + std::string(kBrowser) +
           "',arttile='Topic 20',arturl='http://bbs.example/thread-20.html',lasttime='2026-12-1 8:0 0' "
           "where id=" +
           std::to_string(id) + ";";
  }
  Execute(connection, sql + "commit;");
  std::string categories;
  for (int c = 1; c <= 10; ++c) categories += "<" + Utf8ToGbk("分类") + std::to_string(c) + ">";
  SettingsFile(dir / "mavonet.ini").WriteSetting(CategoriesKey(), categories);
}

}  // namespace qw::bench
