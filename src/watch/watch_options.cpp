#include "watch/watch_options.h"

#include <limits>

namespace qw {

const char kWatchUsage[] =
    "usage: qw-watch [--dir DIR] [--once] [--interval SECONDS] [--schemes ticked|all|ID,ID,...]\n";

namespace {

// A whole decimal number of at most nine digits.
bool ParseNumber(const std::string& text, std::int64_t& value) {
  if (text.empty() || text.size() > 9 || text.find_first_not_of("0123456789") != std::string::npos)
    return false;
  value = std::stoll(text);
  return true;
}

bool ParseSchemes(const std::string& text, SchemeChoice& choice, std::string& problem) {
  if (text == "ticked") {
    choice = {SchemeChoice::kTicked, {}};
    return true;
  }
  if (text == "all") {
    choice = {SchemeChoice::kAll, {}};
    return true;
  }
  choice = {SchemeChoice::kListed, {}};
  std::size_t start = 0;
  for (;;) {
    const std::size_t comma = text.find(',', start);
    const std::string item =
        text.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
    std::int64_t id = 0;
    if (!ParseNumber(item, id) || id <= 0) {
      problem = "--schemes takes ticked, all or scheme ids separated by commas, not " + text;
      return false;
    }
    choice.ids.push_back(static_cast<int>(id));
    if (comma == std::string::npos) return true;
    start = comma + 1;
  }
}

}  // namespace

bool ParseWatchOptions(const std::vector<std::string>& args, WatchOptions& options, std::string& problem) {
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg == "--once") {
      options.once = true;
      continue;
    }
    if (arg == "--help" || arg == "-h") {
      options.help = true;
      continue;
    }
    if (arg != "--dir" && arg != "--interval" && arg != "--schemes") {
      problem = "unknown argument " + arg;
      return false;
    }
    if (i + 1 >= args.size()) {
      problem = arg + " needs a value";
      return false;
    }
    const std::string& value = args[++i];
    if (arg == "--dir") {
      if (value.empty()) {
        problem = "--dir needs a directory";
        return false;
      }
      options.dir = value;
    } else if (arg == "--interval") {
      std::int64_t seconds = 0;
      // As the window's 频率: ten seconds at least, and within the milliseconds a wait can count.
      constexpr std::int64_t kLongest = std::numeric_limits<std::int32_t>::max() / 1000;
      if (!ParseNumber(value, seconds) || seconds < kShortestWatchInterval || seconds > kLongest) {
        problem = "--interval takes a number of seconds from " + std::to_string(kShortestWatchInterval) +
                  " to " + std::to_string(kLongest) + ", not " + value;
        return false;
      }
      options.intervalSeconds = static_cast<std::int32_t>(seconds);
    } else if (!ParseSchemes(value, options.schemes, problem)) {
      return false;
    }
  }
  return true;
}

}  // namespace qw
