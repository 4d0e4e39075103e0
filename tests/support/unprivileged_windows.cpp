#include <gtest/gtest.h>

#include "support/unprivileged.h"

namespace qw::test {

void RunUnprivileged(const std::function<void(const std::filesystem::path& dir)>&,
                     const std::function<void(const std::filesystem::path& dir)>&) {
  GTEST_SKIP() << "Windows has no mode bits that refuse a file or folder to its owner";
}

}  // namespace qw::test
