// qw-schemes as a script runs it: its output, its files and its exit statuses.

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "storage/database.h"
#include "storage/database_fixture.h"
#include "storage/settings_file.h"
#include "support/child_program.h"
#include "text/encoding.h"
#include "text/gbk_text.h"

namespace qw::test {
namespace {

// Runs qw-schemes with the arguments given, standard error joining the output (out), and input, when given,
// as its standard input.
ProgramRun Tool(const std::vector<std::string>& arguments, const std::filesystem::path& input = {}) {
  // Sixty seconds is the run's time limit. With standard error joined, a failure's message and the
  // usage text can be compared within out alone.
  return RunProgram(QW_SCHEMES_BIN, arguments, std::chrono::seconds(60),
                    {.input = input, .errorsJoined = true});
}

// Reads in binary mode, so the file's bytes can be compared exactly with what the tool wrote to
// standard output.
std::string ReadAll(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// Seeds the main database with two schemes and a settings file beside it, and gives other_ an
// empty database with the tables but no settings file, as a target for imports.
class SchemesToolTest : public DatabaseTest {
 protected:
  void SetUp() override {
    DatabaseTest::SetUp();
    // Scheme 3 has class 1, a GBK name and the cookie sid=1; scheme 5 has class 2 and no cookie.
    // The expected outputs below pair news with 新闻 and 论坛 with 论坛, the first and second entries of
    // the category list written next.
    ASSERT_TRUE(Execute(main_,
                        "insert into rule(id,class,code,name,url,regular,type,cookie) values"
                        "(3,1,'1','" +
                            QW_GBK("论坛") +
                            "','http://a/','(a)','0','sid=1'),"
                            "(5,2,'0','news','http://b/','(b)','8','')"));
    SettingsFile(dir_ / "mavonet.ini").WriteSetting(CategoriesKey(), QW_GBK("<论坛><新闻>"));
    CreateDatabaseFile(other_ / "mavo.sdb");
  }

  // Opens a connection of its own on each call, so it counts whatever the tool stored from its
  // separate process.
  int Count(const std::filesystem::path& database, const std::string& table = "rule") {
    Connection connection;
    OpenDatabase(connection, database);
    return ToInteger(Query(connection, "select count(*) from " + table).Cell(0, 0));
  }

  std::string Db() const { return path_.string(); }
  std::string Other() const { return (other_ / "mavo.sdb").string(); }
  // The exported file sits in dir_, beside the main database, not in other_.
  std::string File() const { return (dir_ / "out.qwscheme.json").string(); }

  TempDir other_;
};

TEST_F(SchemesToolTest, ExportsWhatIsAskedAndImportsSkippingWhatIsThere) {
  // The ids are given as 5 then 3, which is the order the file must keep.
  ProgramRun run = Tool({"export", Db(), File(), "5", "3"});
  ASSERT_EQ(run.status, 0) << run.out;
  EXPECT_EQ(run.out, "exported 2 scheme(s)\n");
  const std::string file = ReadAll(File());
  EXPECT_LT(file.find("\"news\""), file.find("\"论坛\""));  // in the order asked
  // Without --with-cookie the cookie is left out of the file.
  EXPECT_EQ(file.find("sid=1"), std::string::npos);
  // To standard output, the same bytes; with --with-cookie, the cookie too.
  EXPECT_EQ(RunProgram(QW_SCHEMES_BIN, {"export", Db(), "-", "5", "3"}).out, file);
  // With no ids, every scheme is exported, so scheme 3's cookie appears.
  EXPECT_NE(Tool({"export", "--with-cookie", Db(), "-"}).out.find("\"cookie\": \"sid=1\""),
            std::string::npos);

  run = Tool({"import", Other(), File()});
  ASSERT_EQ(run.status, 0) << run.out;
  // The new schemes are numbered 1 and 2 in the file's order, and each category the target lacks
  // is added to its list in that same order.
  EXPECT_EQ(run.out, "added 1 news\nadded 2 论坛\ncategory added: 新闻\ncategory added: 论坛\n");
  EXPECT_EQ(SettingsFile(other_ / "mavonet.ini").ReadSetting(CategoriesKey()), QW_GBK("<新闻><论坛>"));

  // Again: both are there already. From standard input, with --all, they are added anyway.
  run = Tool({"import", Other(), File()});
  EXPECT_EQ(run.status, 0);
  // Both schemes are matched to those the first import stored as 1 and 2, so nothing is added and
  // the status is still 0.
  EXPECT_EQ(run.out, "skipped news (the same as scheme 1)\nskipped 论坛 (the same as scheme 2)\n");
  EXPECT_EQ(Tool({"import", "--all", Other(), "-"}, File()).status, 0);
  EXPECT_EQ(Count(Other()), 4);
}

// One refused run of the tool, and the name its test case takes.
struct Failure {
  const char* label;
  std::string words;  // the arguments, between spaces, with DB, OTHER, FILE and DIR standing for the paths
  int status;
  std::string output;  // what the output begins with
};

class SchemesToolFailureTest : public SchemesToolTest, public ::testing::WithParamInterface<Failure> {
 protected:
  // One pass from left to right: a path put in is never read again, as a temporary folder's random name may
  // hold a placeholder's letters.
  std::vector<std::string> Words(const std::string& words) const {
    const std::pair<std::string, std::string> names[] = {
        {"OTHER", Other()}, {"DB", Db()}, {"FILE", File()}, {"DIR", dir_.path().string()}};
    std::vector<std::string> out;
    // Spaces only separate words, and a word is begun at its first letter after a space. "import
    // OTHER DIR/none.json" becomes {"import", the other path, the folder path + "/none.json"}. An
    // empty string gives no words at all, which the NoCommand case needs.
    for (std::size_t at = 0; at < words.size();) {
      if (words[at] == ' ') {
        ++at;
        continue;
      }
      if (at == 0 || words[at - 1] == ' ') out.emplace_back();
      // A placeholder matches anywhere in a word, not only at its start, as DIR does in
      // DIR/x.json.
      const auto name = std::find_if(std::begin(names), std::end(names), [&](const auto& n) {
        return words.compare(at, n.first.size(), n.first) == 0;
      });
      if (name == std::end(names)) {
        // A path is appended to the current word whole, so a space inside a path does not split
        // it.
        out.back() += words[at++];
      } else {
        out.back() += name->second;
        at += name->first.size();
      }
    }
    return out;
  }
};

TEST_P(SchemesToolFailureTest, EndsWithItsStatusAndChangesNothing) {
  // Version 9 is refused as newer than the tool; the RefusedFile case imports this file.
  std::ofstream(dir_ / "bad.qwscheme.json")
      << R"({"format": "quillwatch-schemes", "version": 9, "schemes": []})";
  // FILE is exported from the main database first, so the cases that import it fail for their own
  // reason.
  ASSERT_EQ(Tool({"export", Db(), File()}).status, 0);
  const ProgramRun run = Tool(Words(GetParam().words));
  EXPECT_EQ(run.status, GetParam().status) << run.out;
  // rfind(prefix, 0) == 0 holds only when out begins with the expected text.
  EXPECT_EQ(run.out.rfind(GetParam().output, 0), 0u) << run.out;
  // No case may store a scheme in other_, and NotTheProgramsDatabase imports into the JSON file
  // itself rather than a database.
  EXPECT_EQ(Count(Other()), 0);
  EXPECT_FALSE(std::filesystem::exists(other_ / "mavonet.ini") &&
               !std::filesystem::is_directory(other_ / "mavonet.ini"));
}

// The lambda names each case after its label. Here status 2 comes with usage, id and file-version
// errors, and status 1 with a database, file or folder that cannot be found, opened, read or
// written.
INSTANTIATE_TEST_SUITE_P(
    Statuses, SchemesToolFailureTest,
    ::testing::Values(Failure{"NoCommand", "", 2, "usage: qw-schemes export"},
                      Failure{"UnknownCommand", "backup DB FILE", 2, "usage:"},
                      Failure{"ImportWithoutFile", "import OTHER", 2, "usage:"},
                      Failure{"NotAnId", "export DB DIR/x.json 3 x", 2, "qw-schemes: not a scheme id: x"},
                      Failure{"UnknownId", "export DB DIR/x.json 4", 2, "qw-schemes: 没有编号为 4 的方案"},
                      Failure{"RefusedFile", "import OTHER DIR/bad.qwscheme.json", 2,
                              "qw-schemes: 方案文件的格式版本是 9，比本程序新"},
                      Failure{"NoDatabase", "import DIR/none.sdb FILE", 1, "qw-schemes: no database at "},
                      Failure{"NotTheProgramsDatabase", "import FILE FILE", 1, "qw-schemes: cannot open "},
                      Failure{"NoFile", "import OTHER DIR/none.json", 1, "qw-schemes: cannot read "},
                      Failure{"PlaceNothingIsWritten", "export DB /proc/x.qwscheme.json", 1,
                              "qw-schemes: 无法在目标文件夹中创建文件（/proc/x.qwscheme.json）"}),
    [](const ::testing::TestParamInfo<Failure>& info) { return std::string(info.param.label); });

TEST_F(SchemesToolTest, ACopyWithoutItsSettingsFileIsNotExportedWithoutCategories) {
  // Only the database is copied, so its folder other_ has no mavonet.ini and the category list
  // comes up empty.
  std::filesystem::copy_file(path_, other_ / "copy.sdb");
  const std::string copy = (other_ / "copy.sdb").string();
  const ProgramRun run = Tool({"export", copy, File()});
  EXPECT_EQ(run.status, 1);
  // The first message names the first scheme and its class; the second names where the settings
  // file was looked for.
  EXPECT_EQ(run.out.rfind(
                "qw-schemes: 第 1 个方案「论坛」的类别（编号 1）不在类别列表中，无法导出（类别列表为空）\n"
                "qw-schemes: no settings file at " +
                    (other_ / "mavonet.ini").string(),
                0),
            0u)
      << run.out;
  // A failed export leaves no output file, not even a partial one.
  EXPECT_FALSE(std::filesystem::exists(File()));
}

TEST_F(SchemesToolTest, ASettingsFileThatCannotBeWrittenStoresNoScheme) {
  ASSERT_EQ(Tool({"export", Db(), File()}).status, 0);
  // A folder where the settings file should be: no user can write it as a file.
  std::filesystem::create_directory(other_ / "mavonet.ini");
  const ProgramRun run = Tool({"import", Other(), File()});
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.out.find("无法写入设置文件"), std::string::npos) << run.out;
  EXPECT_EQ(Count(Other()), 0);
}

}  // namespace
}  // namespace qw::test
