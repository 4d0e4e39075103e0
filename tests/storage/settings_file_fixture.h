/*
 * Each test gets a SettingsFile on mavonet.ini in its own TempDir, helpers that replace or read
 * back the file's raw bytes, and the GBK section header and height key that expected contents are
 * built from.
 */
#pragma once
// A settings file in a fresh folder, and its bytes.

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "storage/settings_file.h"
#include "support/temp_dir.h"
#include "text/encoding.h"

namespace qw::test {

class SettingsFileTest : public ::testing::Test {
 protected:
  void Put(const std::string& bytes) { std::ofstream(settings_.Path(), std::ios::binary) << bytes; }
  std::string Content() const {
    std::ifstream in(settings_.Path(), std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }

  // Declared before settings_, so the folder exists when the file's path is formed from it.
  TempDir dir_;
  SettingsFile settings_{dir_ / "mavonet.ini"};
  const std::string section_ = "[" + QW_GBK("配置") + "]";
  const std::string height_ = HeightKey();
};

}  // namespace qw::test
