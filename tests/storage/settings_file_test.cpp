/*
 * Checks how the settings file reads and writes single keys in its one GBK-named section, and
 * checks the category value helpers. Reading follows the Windows profile functions' rules for
 * blanks, quotes, case, comments, duplicates and line ends. It also caps a value's length without
 * splitting a two-byte character. Writing changes only the key's own line, or appends the key (and
 * the section when needed) with the file's own line break. A refused write leaves the bytes
 * untouched, and each test rewrites the whole file with Put first, so no case depends on another.
 */
#include "storage/settings_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "storage/settings_file_fixture.h"
#include "text/encoding.h"

namespace qw::test {
namespace {

TEST_F(SettingsFileTest, FirstStartReadsEmptyAndTheFirstWriteCreatesSectionAndKey) {
  for (const std::string* key : {&HeightKey(), &WidthKey(), &SoundKey(), &IconKey(), &CategoriesKey()}) {
    EXPECT_EQ(settings_.ReadSetting(*key), "");
  }
  EXPECT_EQ(HeightKey(), "\xB8\xDF\xB6\xC8");  // 高度 in GBK.
  ASSERT_TRUE(settings_.WriteSetting(SoundKey(), "1"));
  // No file existed, so the write creates both the section header and the key, each ending in
  // CRLF.
  EXPECT_EQ(Content(), section_ + "\r\n" + SoundKey() + "=1\r\n");
  EXPECT_EQ(settings_.ReadSetting(SoundKey()), "1");
}

TEST_F(SettingsFileTest, ReadsTheWayTheWindowsProfileFunctionsDo) {
  struct Case {
    std::string content;
    std::string key;
    std::string expected;
  };
  const std::string s = section_;
  const std::string h = height_;
  // Each expected value is what a lookup of key in the section gives. An empty value, a key with
  // no "=" and a missing key all read as "", so these cases cannot tell them apart.
  const Case cases[] = {
      {s + "\r\n" + h + "=600\r\n", h, "600"},
      {s + "\n" + h + "=600", h, "600"},                        // LF, no final break.
      {"  " + s + " \r\n\t" + h + " =  600 \t\r\n", h, "600"},  // Blanks around everything.
      {s + "\n" + h + "=\"600\"\n", h, "600"},                  // One pair of quotes goes.
      {s + "\n" + h + "='6 0'\n", h, "6 0"},
      {s + "\n" + h + "=\"600'\n", h, "\"600'"},  // Unmatched quotes stay.
      {s + "\n" + h + "=\"\n", h, "\""},
      {s + "\n" + h + "=a=b\n", h, "a=b"},
      {"[" + QW_GBK("配置") + "]\nAbC=1\n", "aBc", "1"},  // ASCII case does not matter.
      {h + "=600\n", h, ""},                              // No section.
      {"[other]\n" + h + "=1\n" + s + "\n" + h + "=2\n", h, "2"},
      {s + "\n" + h + "=1\n" + h + "=2\n", h, "1"},   // The first duplicate wins.
      {s + "\n;" + h + "=5\n" + h + "=6\n", h, "6"},  // Comments do not count.
      {s + "\nx=1\n[other]\n" + h + "=2\n", h, ""},   // Another section's key.
      {s + "\n" + h + "\n", h, ""},                   // A key without "=".
      {s + "\n" + h + "=\n", h, ""},
      {s + "\r" + h + "=7\r", h, "7"},                                          // Old Mac line ends.
      {std::string("\x00\xFF\x80[\x01\n", 6) + s + "\n" + h + "=1\n", h, "1"},  // Garbage before the section.
      {s + "\n" + h + std::string("=ab\0cd\n", 7), h, "ab"},                    // A NUL ends the value.
  };
  for (const Case& c : cases) {
    Put(c.content);
    EXPECT_EQ(settings_.ReadSetting(c.key), c.expected) << c.content;
  }
}

TEST_F(SettingsFileTest, LongValuesAreCutAtTheReadLimitAndNeverSplitACharacter) {
  Put(section_ + "\r\n" + CategoriesKey() + "=" + std::string(1 << 20, 'a') + "\r\n" + height_ + "=5\r\n");
  // The value's line is 1 MiB long, yet the height key after it is still found: the cut drops only
  // the rest of that value, not the lines that follow.
  EXPECT_EQ(settings_.ReadSetting(CategoriesKey()), std::string(kSettingReadLimit, 'a'));
  EXPECT_EQ(settings_.ReadSetting(height_), "5");

  std::string wide;
  while (wide.size() < 20000) wide += QW_GBK("中");
  Put(section_ + "\n" + CategoriesKey() + "=" + wide + "\n");
  // Every byte here belongs to a two-byte character, and the limit falls inside one of them, so
  // that half character is dropped and one byte fewer than the limit comes back.
  EXPECT_EQ(settings_.ReadSetting(CategoriesKey()), wide.substr(0, kSettingReadLimit - 1));
}

TEST_F(SettingsFileTest, WriteChangesOnlyTheKeysLine) {
  const std::string before = "; comment\r\n[other]\r\n" + height_ + "=1\r\n\r\n" + section_ + "\r\n  " +
                             height_ + " = 480 \r\n" + height_ + "=dup\r\nodd line\r\n\r\n[last]\r\nz=9";
  Put(before);
  ASSERT_TRUE(settings_.WriteSetting(height_, "600"));
  std::string after = before;
  // "  " + key + " = 480 " is key.size() + 9 bytes long. The rewritten line loses its blanks,
  // while the [other] section's height and the "=dup" line below stay as they were.
  after.replace(after.find("  " + height_ + " = 480 "), height_.size() + 9, height_ + "=600");
  EXPECT_EQ(Content(), after);

  // A new key joins its section after the last line that is not blank, with the file's own line break.
  ASSERT_TRUE(settings_.WriteSetting(WidthKey(), "800"));
  // "odd line\r\n" is 10 bytes, so the new key lands right after it, ahead of the blank line that
  // closes the section.
  after.replace(after.find("odd line\r\n") + 10, 0, WidthKey() + "=800\r\n");
  EXPECT_EQ(Content(), after);
  EXPECT_EQ(settings_.ReadSetting(WidthKey()), "800");
  EXPECT_EQ(settings_.ReadSetting("z"), "");
}

TEST_F(SettingsFileTest, WriteFollowsTheFilesLineEndings) {
  struct Case {
    std::string before;
    std::string after;
  };
  const std::string k = SoundKey();
  // A file with LF breaks gets LF, and a file with no break at all gets CRLF. A last line without
  // a break gets one before the new text.
  const Case cases[] = {
      {"a=1\n", "a=1\n" + section_ + "\n" + k + "=1\n"},
      {"a=1", "a=1\r\n" + section_ + "\r\n" + k + "=1\r\n"},
      {section_, section_ + "\r\n" + k + "=1\r\n"},
      {section_ + "\nx=2", section_ + "\nx=2\n" + k + "=1\n"},
      {std::string("\x80\x00garbage\xFF\r\n", 12),
       std::string("\x80\x00garbage\xFF\r\n", 12) + section_ + "\r\n" + k + "=1\r\n"},
  };
  for (const Case& c : cases) {
    Put(c.before);
    ASSERT_TRUE(settings_.WriteSetting(k, "1"));
    EXPECT_EQ(Content(), c.after);
  }
}

TEST_F(SettingsFileTest, RefusedWritesLeaveTheFileAsItWas) {
  const std::string before = section_ + "\r\n" + height_ + "=1\r\n";
  Put(before);
  // A value holding a line break is refused, and so is a key that is empty or holds "=", since
  // either would add a line or name another key.
  EXPECT_FALSE(settings_.WriteSetting(height_, "2\r\n" + WidthKey() + "=3"));  // Would add a line.
  EXPECT_FALSE(settings_.WriteSetting(height_, "2\n"));
  EXPECT_FALSE(settings_.WriteSetting("", "2"));
  EXPECT_FALSE(settings_.WriteSetting("a=b", "2"));
  EXPECT_EQ(Content(), before);

  // The read-only mode (Windows' read-only flag) is honoured even for root, whose writes the permissions
  // would not stop.
  namespace fs = std::filesystem;
  fs::permissions(settings_.Path(), fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  EXPECT_FALSE(settings_.WriteSetting(height_, "2"));
  EXPECT_EQ(Content(), before);
  EXPECT_EQ(settings_.ReadSetting(height_), "1");
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_.path()), {}), 1);  // No stray temp file.
  // Windows removes no read-only file, the temporary folder's neither.
  fs::permissions(settings_.Path(), fs::perms::owner_write, fs::perm_options::add);
}

TEST_F(SettingsFileTest, DirectoryInPlaceOfTheFileReadsEmptyAndRefusesWrites) {
  std::filesystem::create_directory(settings_.Path());
  EXPECT_EQ(settings_.ReadSetting(height_), "");
  EXPECT_FALSE(settings_.WriteSetting(height_, "1"));
  EXPECT_TRUE(std::filesystem::is_directory(settings_.Path()));
}

// Each non-blank editor line becomes one <name>. Blanks inside a line stay, while "<" and ">" are
// dropped from names so that they cannot split the value.
TEST(CategoryValueTest, ComposeDropsEmptyLinesAndKeepsNamesAsTyped) {
  const std::pair<std::string, std::string> cases[] = {
      {"", ""},
      {"a\r\n\r\nb\r\n", "<a><b>"},
      {"  \r\nx", "<  ><x>"},
      {"a<>b", "<ab>"},
      {QW_GBK("新闻\r\n博客"), "<" + QW_GBK("新闻") + "><" + QW_GBK("博客") + ">"},
  };
  for (const auto& [editor, value] : cases) EXPECT_EQ(ComposeCategoryValue(editor), value) << editor;
}

// Parsing takes the text from each "<" to the next ">", trims ASCII and full-width spaces, and
// drops names left empty. Text outside brackets and an unclosed final "<" are ignored.
TEST(CategoryValueTest, ParseTrimsBothSpacesAndStopsAtTheFirstGreaterThan) {
  const std::string fullSpace = QW_GBK("　");
  const std::pair<std::string, std::vector<std::string>> cases[] = {
      {"", {}},
      {"<a><b>", {"a", "b"}},
      {"<  ><" + fullSpace + " x " + fullSpace + ">", {"x"}},
      {"<a>b><c>", {"a", "c"}},  // A name holding ">" is cut there.
      {"junk<a>junk<b", {"a"}},
      {"<<a>", {"<a"}},
      {"<" + QW_GBK("新闻") + ">", {QW_GBK("新闻")}},
  };
  for (const auto& [value, names] : cases) EXPECT_EQ(ParseCategoryValue(value), names) << value;
  // Compose keeps " b " with its blanks and parse trims them, so editor text and parsed names
  // differ only in spacing and empty lines.
  EXPECT_EQ(ParseCategoryValue(ComposeCategoryValue("a\r\n b \r\n\r\n")),
            (std::vector<std::string>{"a", "b"}));
}

}  // namespace
}  // namespace qw::test
