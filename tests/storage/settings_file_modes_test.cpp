// The settings file's writes keep what POSIX gives a file: its mode, its owner and its links; and a write
// where no temporary file can be made beside it.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "storage/settings_file_fixture.h"
#include "support/unprivileged.h"

namespace qw::test {
namespace {

TEST_F(SettingsFileTest, WriteKeepsTheFilesModeAndLinks) {
  Put(section_ + "\n");
  ASSERT_EQ(chmod(settings_.Path().c_str(), 0600), 0);
  ASSERT_TRUE(settings_.WriteSetting(height_, "9"));
  struct stat info {};
  ASSERT_EQ(stat(settings_.Path().c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0600u);

  SettingsFile linked(dir_ / "link.ini");
  std::filesystem::create_symlink(settings_.Path(), linked.Path());
  ASSERT_TRUE(linked.WriteSetting(WidthKey(), "3"));
  EXPECT_TRUE(std::filesystem::is_symlink(linked.Path()));
  EXPECT_EQ(settings_.ReadSetting(WidthKey()), "3");

  // A hard link goes on naming the same file, which holds the new value.
  SettingsFile hard(dir_ / "hard.ini");
  std::filesystem::create_hard_link(settings_.Path(), hard.Path());
  ASSERT_TRUE(settings_.WriteSetting(WidthKey(), "4"));
  EXPECT_TRUE(std::filesystem::equivalent(settings_.Path(), hard.Path()));
  EXPECT_EQ(hard.ReadSetting(WidthKey()), "4");
  std::filesystem::remove(hard.Path());
}

// The owner stays whoever writes the file.
TEST_F(SettingsFileTest, WriteKeepsTheFilesOwner) {
  if (geteuid() != 0) GTEST_SKIP() << "only root can hand a file to another owner";
  Put(section_ + "\n");
  ASSERT_EQ(chmod(settings_.Path().c_str(), 0600), 0);
  ASSERT_EQ(chown(settings_.Path().c_str(), 4242, 4343), 0);
  ASSERT_TRUE(settings_.WriteSetting(WidthKey(), "5"));
  struct stat info {};
  ASSERT_EQ(stat(settings_.Path().c_str(), &info), 0);
  EXPECT_EQ(info.st_uid, 4242u);
  EXPECT_EQ(info.st_gid, 4343u);
  EXPECT_EQ(info.st_mode & 07777, 0600u);
  EXPECT_EQ(settings_.ReadSetting(WidthKey()), "5");
}

TEST_F(SettingsFileTest, WritesInPlaceWhereNoTemporaryFileCanBeMade) {
  // The temporary file's name, the file's own with a suffix, is too long for the directory to hold.
  const long nameMax = pathconf(dir_.path().c_str(), _PC_NAME_MAX);
  ASSERT_GT(nameMax, 8);
  SettingsFile longName(dir_ / (std::string(static_cast<std::size_t>(nameMax) - 4, 'm') + ".ini"));
  EXPECT_TRUE(longName.WriteSetting(height_, "1"));  // A missing file is created where it stands.
  EXPECT_TRUE(longName.WriteSetting(height_, "2"));
  EXPECT_EQ(longName.ReadSetting(height_), "2");
  std::filesystem::remove(longName.Path());

  // A directory the user may not write to, holding a file the user may write. Root creates files in any
  // directory, so the case runs as a user the directory's mode binds.
  RunUnprivileged([this](const std::filesystem::path& own) {
    SettingsFile settings(own / "mavonet.ini");
    std::ofstream(settings.Path(), std::ios::binary) << section_ + "\r\n" + height_ + "=1\r\n";
    struct Writable {
      const std::filesystem::path& dir;
      ~Writable() { chmod(dir.c_str(), 0755); }
    } writableAtEnd{own};
    ASSERT_EQ(chmod(own.c_str(), 0555), 0);
    const int probe = creat((own / "probe").c_str(), 0600);
    if (probe >= 0) {
      close(probe);
      GTEST_SKIP() << "this user creates files in a read-only directory";
    }
    EXPECT_TRUE(settings.WriteSetting(height_, "2"));
    EXPECT_EQ(settings.ReadSetting(height_), "2");
    std::ifstream in(settings.Path(), std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), section_ + "\r\n" + height_ + "=2\r\n");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(own), {}), 1);
  });
}

}  // namespace
}  // namespace qw::test
