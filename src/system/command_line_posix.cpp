#include "system/command_line.h"

namespace qw {

std::vector<std::string> StartCommandLineTool(int argc, char** argv) {
  return argc > 1 ? std::vector<std::string>(argv + 1, argv + argc) : std::vector<std::string>();
}

}  // namespace qw
