#pragma once
// A Chinese desktop's names of days and months for this process's locale-aware calls (LC_TIME), while the
// object lives: for the tests of text meant for machines, which stays the same whatever the user's language.

#include <filesystem>

namespace qw::test {

class ChineseDateNames {
 public:
  // dir is a folder of the test's own, where the system may need to make the locale (Linux compiles one).
  explicit ChineseDateNames(const std::filesystem::path& dir);
  // Back to the C locale's names.
  ~ChineseDateNames();
  ChineseDateNames(const ChineseDateNames&) = delete;
  ChineseDateNames& operator=(const ChineseDateNames&) = delete;

  // False where the system could make no such locale.
  bool Active() const { return active_; }

 private:
  bool active_ = false;
};

}  // namespace qw::test
