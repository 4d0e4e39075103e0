/*
 * Tests BackupDatabase, which copies the database open on a Connection to a target path in steps
 * of pages, reports each step to a progress callback, can be stopped through a stop token and
 * checks the finished copy's integrity. The cases write to the database while the copy runs, both
 * through the copied connection and through a second one. They stop the copy part way, aim it at a
 * place that takes no file, at a size limit or at the database's own files, and copy a corrupt or
 * read-only database. After each case, Entries lists the target folder to show that only a whole
 * copy, or the older file it would have replaced, is left.
 */
#include "storage/database_backup.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <fstream>
#include <sstream>
#include <thread>

#include "log/status_log.h"
#include "storage/database_fixture.h"
#include "storage/sql_runner.h"
#include "support/system_facilities.h"
#include "support/unprivileged.h"
#include "support/waits.h"
#include "text/encoding.h"

namespace qw::test {
namespace {

// Articles 1..count, about 200 bytes each.
std::string FillArticles(int count) {
  // A recursive CTE counts i from 1 to count, and each i becomes one row with id i and planid i %
  // 20. SQLite's printf('%.120c', '*') repeats '*' 120 times, and that is what takes each title to
  // about 200 bytes.
  return "with recursive n(i) as (select 1 union all select i + 1 from n where i < " + std::to_string(count) +
         ") insert into info(id, planname, planid, title, url, other, addtime, issoucang) select i, 'site', "
         "i % 20, 'title of article number ' || i || printf('%.120c', '*'), 'http://bbs.example/thread-' || "
         "i, "
         "'', '2026-1-1 9:5 7', 0 from n;";
}

std::string ReadAll(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// Every entry of the folder, to see that nothing was left behind.
std::vector<std::string> Entries(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder))
    names.push_back(entry.path().filename().string());
  // Sorted, so the comparisons do not depend on the order the system lists a folder in.
  std::sort(names.begin(), names.end());
  return names;
}

class DatabaseBackupTest : public DatabaseTest {
 protected:
  // The copy opened on its own connection.
  std::unique_ptr<Connection> OpenCopy() {
    auto copy = std::make_unique<Connection>();
    EXPECT_EQ(OpenDatabase(*copy, copyPath_), OpenResult::Opened);
    return copy;
  }

  TempDir copies_;
  // copies_ is a folder of its own, so Entries shows exactly what a backup left behind.
  std::filesystem::path copyPath_ = copies_ / "mavo-20260101-090507.sdb";
};

TEST_F(DatabaseBackupTest, ACopyTakenWhileARoundStoresHoldsEveryEarlierArticleAndPassesTheCheck) {
  ASSERT_TRUE(Execute(main_, FillArticles(20000)));
  ASSERT_TRUE(Execute(main_, "insert into rule(id, name) values(1, '" + QW_GBK("论坛") + "')"));
  DatabaseBusy busy;
  MemoryStatusLog log;
  // The runner writes through main_, the very connection being copied.
  SqlRunner runner(main_, busy, log);

  // A round storing articles through the main connection for as long as the copy runs.
  std::atomic<bool> copying{true};
  std::atomic<int> storedDuringCopy{0};
  std::thread round([&] {
    // Only inserts that succeed are counted; the loop runs until the copy has returned.
    for (int n = 0; copying.load(); ++n) {
      if (runner
              .Run("insert into info(planname,planid,title,url,other,addtime,issoucang) "
                   "values('site',1,'new " +
                   std::to_string(n) + "','u','','t',0)")
              .ok) {
        ++storedDuringCopy;
      }
    }
  });
  // Waits until the round is storing before the copy begins, so that the two overlap.
  EXPECT_TRUE(Eventually([&] { return storedDuringCopy.load() >= 10; }));
  // Every id up to this one was committed before the copy started, so each must be in the copy.
  const std::string storedBefore = Query(main_, "select max(id) from info").Cell(0, 0);

  // A few pages per step, so the copy takes many steps between the round's statements.
  BackupOptions options;
  options.pagesPerStep = 4;
  int steps = 0;
  options.progress = [&](const BackupProgress&) { ++steps; };
  const BackupResult result = BackupDatabase(main_, copyPath_, {}, options);
  // The round is stopped and joined before its counter is read or the copy is opened.
  copying = false;
  round.join();

  ASSERT_TRUE(result.ok) << GbkToUtf8(result.error);
  EXPECT_GT(steps, 100);
  EXPECT_GT(storedDuringCopy.load(), 10);
  EXPECT_EQ(result.restarts, 0);  // the round writes through the copied connection, which never restarts it
  // The reported bytes match the size of the finished file.
  EXPECT_EQ(result.bytes, std::filesystem::file_size(copyPath_));
  std::unique_ptr<Connection> copy = OpenCopy();
  EXPECT_EQ(Query(*copy, "PRAGMA integrity_check").Cell(0, 0), "ok");
  // Ids 1 to storedBefore have no gaps, so the copy holds all of them when its count equals the
  // highest of them.
  EXPECT_EQ(Query(*copy, "select count(*) from info where id <= " + storedBefore).Cell(0, 0), storedBefore);
  EXPECT_EQ(Query(*copy, "select name from rule").Cell(0, 0), QW_GBK("论坛"));
  // Only the copy is left: no temporary or journal file remains beside it.
  EXPECT_EQ(Entries(copies_.path()), std::vector<std::string>{copyPath_.filename().string()});
}

TEST_F(DatabaseBackupTest, AWriteThroughAnotherConnectionStartsTheCopyOverAndReachesIt) {
  ASSERT_TRUE(Execute(main_, FillArticles(2000)));
  // A second connection to the same file, whose write the copy has to notice.
  Connection options;
  ASSERT_EQ(OpenDatabase(options, path_), OpenResult::Opened);
  BackupOptions backup;
  backup.pagesPerStep = 8;
  bool written = false;
  backup.progress = [&](const BackupProgress& progress) {
    if (!written && progress.copiedPages > 16) {
      written = Execute(options, "insert into rule(id, name) values(9, 'saved meanwhile')");
    }
  };
  const BackupResult result = BackupDatabase(main_, copyPath_, {}, backup);
  ASSERT_TRUE(result.ok) << GbkToUtf8(result.error);
  EXPECT_TRUE(written);
  EXPECT_EQ(result.restarts, 1);
  EXPECT_EQ(Query(*OpenCopy(), "select name from rule where id=9").Cell(0, 0), "saved meanwhile");
}

TEST_F(DatabaseBackupTest, ACopyReplacesAnOlderFileOfTheSameNameOnlyWhenWhole) {
  ASSERT_TRUE(Execute(main_, FillArticles(500)));
  { std::ofstream(copyPath_) << "an older backup"; }

  std::stop_source stop;
  BackupOptions options;
  options.pagesPerStep = 1;
  options.progress = [&](const BackupProgress& progress) {
    // With one page a step, the stop is requested after the third page.
    if (progress.copiedPages == 3) stop.request_stop();
  };
  BackupResult result = BackupDatabase(main_, copyPath_, stop.get_token(), options);
  EXPECT_FALSE(result.ok);
  EXPECT_EQ(GbkToUtf8(result.error), "备份已取消");
  EXPECT_EQ(ReadAll(copyPath_), "an older backup");
  EXPECT_EQ(Entries(copies_.path()), std::vector<std::string>{copyPath_.filename().string()});

  result = BackupDatabase(main_, copyPath_);
  ASSERT_TRUE(result.ok) << GbkToUtf8(result.error);
  EXPECT_EQ(Query(*OpenCopy(), "select count(*) from info").Cell(0, 0), "500");
}

TEST_F(DatabaseBackupTest, APlaceNothingCanBeWrittenToIsRefusedAndLeavesNothing) {
  // /proc takes no new file from any user, root included.
  const BackupResult result = BackupDatabase(main_, "/proc/mavo-backup.sdb");
  EXPECT_FALSE(result.ok);
  // The message names the target and continues after the colon with the system's reason.
  EXPECT_EQ(GbkToUtf8(result.error).rfind("无法在目标文件夹中创建文件（/proc/mavo-backup.sdb）：", 0), 0u)
      << GbkToUtf8(result.error);
  EXPECT_FALSE(std::filesystem::exists("/proc/mavo-backup.sdb"));
}

TEST_F(DatabaseBackupTest, AFullDiskEndsTheCopyWithoutAHalfFile) {
  ASSERT_TRUE(Execute(main_, FillArticles(5000)));
  // A file size limit refuses writes past 64 KiB the way a full disk does, for root too.
  BackupResult result;
  {
    // The limit ends with this block, so the checks and queries after it run without it; without
    // limit support the case is skipped.
    const FileSizeLimit limit(64 * 1024);
    if (!limit.Active()) GTEST_SKIP() << "the system limits no file's size per process";
    result = BackupDatabase(main_, copyPath_);
  }

  EXPECT_FALSE(result.ok);
  // SQLite names a refused write a full disk or a write error, depending on where the limit falls.
  EXPECT_EQ(GbkToUtf8(result.error).rfind("复制数据库失败：磁盘", 0), 0u) << GbkToUtf8(result.error);
  // Neither the half-written copy nor the older name is left in copies_.
  EXPECT_TRUE(Entries(copies_.path()).empty());
  EXPECT_EQ(Query(main_, "select count(*) from info").Cell(0, 0), "5000");
}

TEST_F(DatabaseBackupTest, TheDatabaseItselfOrAClosedConnectionIsRefused) {
  const std::string before = ReadAll(path_);
  // The copy is refused before anything is written: the database's bytes and its folder are
  // unchanged.
  BackupResult result = BackupDatabase(main_, path_);
  EXPECT_EQ(GbkToUtf8(result.error), "备份文件不能是数据库文件本身，请另选文件名");
  EXPECT_EQ(ReadAll(path_), before);
  EXPECT_EQ(Entries(dir_.path()), std::vector<std::string>{"mavo.sdb"});

  // A Connection never opened is refused, and nothing is created in copies_.
  Connection closed;
  result = BackupDatabase(closed, copyPath_);
  EXPECT_EQ(GbkToUtf8(result.error), "数据库未打开");
  EXPECT_TRUE(Entries(copies_.path()).empty());
}

TEST_F(DatabaseBackupTest, TheDatabaseUnderAnotherNameOrItsJournalsAreRefusedAndLeftAlone) {
  // In WAL mode the -wal and -shm files exist while the database is open; -journal does not.
  ASSERT_EQ(Query(main_, "PRAGMA journal_mode=WAL").Cell(0, 0), "wal");
  ASSERT_TRUE(Execute(main_, FillArticles(50)));
  // Windows makes links only for an administrator or in developer mode: there the other names are tried alone.
  std::error_code noLinks;
  // The error_code overload does not throw, and the second link is only tried if the first one was
  // made.
  std::filesystem::create_symlink(path_, copies_ / "link.sdb", noLinks);
  if (!noLinks) std::filesystem::create_symlink(path_.string() + "-wal", copies_ / "link-wal.sdb", noLinks);
  std::filesystem::create_directory(dir_ / "sub");
  const std::string database = ReadAll(path_);
  const std::string wal = ReadAll(path_.string() + "-wal");
  const std::string itself = "备份文件不能是数据库文件本身，请另选文件名";
  struct Case {
    std::filesystem::path target;
    std::string error;
  };
  // Paths through "." or ".." name the database itself. The -journal name is refused even though
  // that file does not exist in WAL mode.
  std::vector<Case> cases = {
      {dir_ / "." / "mavo.sdb", itself},
      {dir_ / "sub" / ".." / "mavo.sdb", itself},
      {path_.string() + "-journal", "备份文件不能是数据库的 -journal 文件，请另选文件名"},
      {path_.string() + "-wal", "备份文件不能是数据库的 -wal 文件，请另选文件名"},
      {dir_ / "." / "mavo.sdb-shm", "备份文件不能是数据库的 -shm 文件，请另选文件名"},
  };
  if (!noLinks) {
    cases.push_back({copies_ / "link.sdb", itself});
    cases.push_back({copies_ / "link-wal.sdb", "备份文件不能是数据库的 -wal 文件，请另选文件名"});
  }
  for (const auto& c : cases) {
    SCOPED_TRACE(c.target.string());
    const BackupResult result = BackupDatabase(main_, c.target);
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(GbkToUtf8(result.error), c.error);
  }
  EXPECT_EQ(ReadAll(path_), database);
  EXPECT_EQ(ReadAll(path_.string() + "-wal"), wal);
  // No refused target created or removed a file, and the links are left in place.
  EXPECT_EQ(Entries(dir_.path()),
            (std::vector<std::string>{"mavo.sdb", "mavo.sdb-shm", "mavo.sdb-wal", "sub"}));
  const std::vector<std::string> links =
      noLinks ? std::vector<std::string>{} : std::vector<std::string>{"link-wal.sdb", "link.sdb"};
  EXPECT_EQ(Entries(copies_.path()), links);
  EXPECT_EQ(Query(main_, "select count(*) from info").Cell(0, 0), "50");
}

TEST_F(DatabaseBackupTest, ACopyThatFailsItsCheckIsNotKept) {
  // An index that no longer matches its table: the copy is faithful, so it fails the check as well.
  ASSERT_TRUE(Execute(main_, FillArticles(20) +
                                 "create index by_url on info(url);"
                                 "PRAGMA writable_schema=ON;"
                                 "update sqlite_master set sql='CREATE INDEX by_url ON info(title)' "
                                 "where name='by_url';"
                                 "PRAGMA writable_schema=OFF;"));
  Connection reopened;
  ASSERT_EQ(OpenDatabase(reopened, path_), OpenResult::Opened);
  { std::ofstream(copyPath_) << "an older backup"; }
  // The copy is made from a fresh connection opened on the altered file.
  const BackupResult result = BackupDatabase(reopened, copyPath_);
  EXPECT_FALSE(result.ok);
  EXPECT_EQ(GbkToUtf8(result.error).rfind("备份文件未通过完整性检查：", 0), 0u) << GbkToUtf8(result.error);
  // The check's report naming the index is carried in the error.
  EXPECT_NE(result.error.find("by_url"), std::string::npos) << result.error;
  // The copy that fails the check is discarded, and the older file stays as it was.
  EXPECT_EQ(ReadAll(copyPath_), "an older backup");
  EXPECT_EQ(Entries(copies_.path()), std::vector<std::string>{copyPath_.filename().string()});
}

TEST(DatabaseBackupModeTest, AReadOnlyDatabaseIsCopiedAndTheCopyKeepsItsMode) {
  // Root writes a file whatever its mode, so the case runs as a user the mode binds.
  RunUnprivileged([](const std::filesystem::path& own) {
    const std::filesystem::path database = own / "mavo.sdb";
    {
      Connection writer;
      ASSERT_EQ(OpenDatabase(writer, database, /*create=*/true), OpenResult::Opened);
      ASSERT_TRUE(Execute(writer,
                          "create table rule(id integer primary key, name text);"
                          "insert into rule(name) values('kept')"));
    }
    std::filesystem::permissions(database, static_cast<std::filesystem::perms>(0444));
    Connection reader;
    ASSERT_EQ(OpenDatabase(reader, database), OpenResult::Opened);
    const std::filesystem::path copy = own / "copy.sdb";
    const BackupResult result = BackupDatabase(reader, copy);
    ASSERT_TRUE(result.ok) << GbkToUtf8(result.error);
    // The copy takes the source's mode, read-only for everyone.
    EXPECT_EQ(std::filesystem::status(copy).permissions() & std::filesystem::perms::all,
              static_cast<std::filesystem::perms>(0444));
    Connection check;
    ASSERT_EQ(OpenDatabase(check, copy), OpenResult::Opened);
    EXPECT_EQ(Query(check, "select name from rule").Cell(0, 0), "kept");
    // Only the source and the copy remain in the folder.
    EXPECT_EQ(Entries(own), (std::vector<std::string>{"copy.sdb", "mavo.sdb"}));
  });
}

}  // namespace
}  // namespace qw::test
