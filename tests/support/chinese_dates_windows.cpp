#include <clocale>

#include "support/chinese_dates.h"

namespace qw::test {

// The C runtime's own Chinese locale, by any of the names it may know it by.
ChineseDateNames::ChineseDateNames(const std::filesystem::path&) {
  for (const char* name : {"Chinese_China.936", "chs", "zh-CN"}) {
    if (std::setlocale(LC_TIME, name) != nullptr) {
      active_ = true;
      return;
    }
  }
}

ChineseDateNames::~ChineseDateNames() { std::setlocale(LC_TIME, "C"); }

}  // namespace qw::test
