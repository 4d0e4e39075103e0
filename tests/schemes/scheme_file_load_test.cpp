// A scheme file read from disk as the options window reads it beside the window: the schemes, a stop that
// ends the reading of a large file, progress on the way, and paths that are no file to read.

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <fstream>
#include <stop_token>
#include <string>
#include <vector>

#include "schemes/scheme_file.h"
#include "schemes/scheme_file_load.h"
#include "support/system_facilities.h"
#include "support/temp_dir.h"
#include "text/encoding.h"

namespace qw::test {
namespace {

SchemeRecord Board() {
  SchemeRecord scheme;
  scheme.name = "board";
  scheme.url = "http://bbs.example/forum-2-1.html";
  scheme.expression = R"re(<a href="(.*?)">(.*?)</a>)re";
  scheme.titleIndex = 2;
  return scheme;
}

// The file of one scheme, padded with a list of zeros no limit counts to about size bytes.
std::string PaddedFile(std::size_t size) {
  std::string file = WriteSchemeFile({Board()}, false).text;
  file.resize(file.rfind('}'));
  file += ", \"padding\": [";
  while (file.size() < size) file += "0,";
  return file + "0]}\n";
}

class SchemeFileLoadTest : public ::testing::Test {
 protected:
  std::filesystem::path Write(const std::string& name, const std::string& bytes) {
    std::ofstream(dir_ / name, std::ios::binary) << bytes;
    return dir_ / name;
  }

  TempDir dir_;
};

TEST_F(SchemeFileLoadTest, ReadsTheSchemesAndTellsTheProgressOfALargeFile) {
  std::vector<int> percents;
  SchemeFileReading reading;
  reading.progress = [&](int percent) { percents.push_back(percent); };
  const SchemeFileLoad load = LoadSchemeFile(Write("large.qwscheme.json", PaddedFile(6u << 20)), reading);
  EXPECT_FALSE(load.readError);
  EXPECT_FALSE(load.notAFile);
  EXPECT_EQ(GbkToUtf8(load.contents.error), "");
  ASSERT_EQ(load.contents.schemes.size(), 1u);
  EXPECT_EQ(load.contents.schemes[0], Board());
  ASSERT_GE(percents.size(), 4u);
  EXPECT_TRUE(std::is_sorted(percents.begin(), percents.end()));
  EXPECT_GT(percents.front(), 0);
  EXPECT_LE(percents.back(), 100);
}

TEST_F(SchemeFileLoadTest, AStopEndsTheReadingWithNothingRead) {
  const std::filesystem::path path = Write("large.qwscheme.json", PaddedFile(6u << 20));
  // Before the first byte, and halfway through the parse, at its first report.
  for (const bool atOnce : {true, false}) {
    SCOPED_TRACE(atOnce ? "before reading" : "while parsing");
    std::stop_source stop;
    if (atOnce) stop.request_stop();
    int reports = 0;
    SchemeFileReading reading{stop.get_token(), [&](int) {
                                ++reports;
                                stop.request_stop();
                              }};
    const SchemeFileLoad load = LoadSchemeFile(path, reading);
    EXPECT_TRUE(load.contents.cancelled);
    EXPECT_TRUE(load.contents.schemes.empty());
    EXPECT_EQ(GbkToUtf8(load.contents.error), "已取消");
    EXPECT_EQ(reports, atOnce ? 0 : 1);
  }
}

TEST_F(SchemeFileLoadTest, WhatIsNoFileToReadIsRefusedWithoutWaiting) {
  // A pipe nobody writes to would keep the reader waiting for ever.
  if (!MakeNamedPipe(dir_ / "pipe")) GTEST_SKIP() << "the system keeps no pipes among its files";
  for (const char* name : {"pipe", "."}) {
    SCOPED_TRACE(name);
    const SchemeFileLoad load = LoadSchemeFile(dir_ / name);
    EXPECT_TRUE(load.notAFile);
    EXPECT_FALSE(load.readError);
    EXPECT_TRUE(load.contents.schemes.empty());
  }
  const SchemeFileLoad missing = LoadSchemeFile(dir_ / "none.qwscheme.json");
  EXPECT_EQ(missing.readError, std::errc::no_such_file_or_directory);
  EXPECT_FALSE(missing.notAFile);

  // A file past the limit is refused as too large.
  const SchemeFileLoad large = LoadSchemeFile(Write("huge", std::string(kSchemeFileLimit + 2, ' ')));
  EXPECT_EQ(GbkToUtf8(large.contents.error), "文件超过 16 MiB，不是方案文件");
}

}  // namespace
}  // namespace qw::test
