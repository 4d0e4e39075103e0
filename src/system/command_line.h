#pragma once
// What a command-line tool starts with: its arguments in UTF-8 (Windows hands main them in the ANSI code
// page, where a Chinese word becomes "????"), and standard output and error that take the tool's UTF-8 bytes
// as they are (no "\r" added before a "\n"), shown as UTF-8 in a console.

#include <string>
#include <vector>

namespace qw {

// The arguments after the program's name.
std::vector<std::string> StartCommandLineTool(int argc, char** argv);

}  // namespace qw
