#pragma once
// The command line of qw-watch:
//   qw-watch [--dir DIR] [--once] [--interval SECONDS] [--schemes ticked|all|ID,ID,...]

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "watch/watch_queue.h"

namespace qw {

// The wait between rounds: by default, and the shortest the window's 频率 allows.
inline constexpr std::int32_t kDefaultWatchInterval = 300;
inline constexpr std::int32_t kShortestWatchInterval = 10;

struct WatchOptions {
  // Empty for the directory of the program itself.
  std::filesystem::path dir;
  bool once = false;
  std::int32_t intervalSeconds = kDefaultWatchInterval;
  SchemeChoice schemes;
  bool help = false;
};

// The options of the arguments after the program's name; false with problem saying what is wrong.
bool ParseWatchOptions(const std::vector<std::string>& args, WatchOptions& options, std::string& problem);

extern const char kWatchUsage[];

}  // namespace qw
