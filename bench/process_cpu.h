#pragma once
// The processor time a started program has taken, for the benchmarks that start the programs.

#include <sys/types.h>

#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

namespace qw::bench {

// User and system time of a process, in clock ticks (sysconf(_SC_CLK_TCK) a second).
inline long CpuTicks(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
  std::istringstream fields(text.substr(text.rfind(')') + 2));
  std::string field;
  long ticks = 0;
  // utime and stime are fields 14 and 15; after the command, field 3 comes first.
  for (int number = 3; number <= 15 && fields >> field; ++number) {
    if (number >= 14) ticks += std::stol(field);
  }
  return ticks;
}

}  // namespace qw::bench
