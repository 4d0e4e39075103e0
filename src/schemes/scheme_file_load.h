#pragma once
// A scheme file read from disk and checked, as the options window's import does it on a worker thread: the
// bytes come in pieces, so that a stop is noticed while a large file is still being read, and a path that
// is no regular file (a folder, a pipe or a device, which could keep the reader waiting for ever) is not
// read at all.

#include <filesystem>
#include <system_error>

#include "schemes/scheme_file.h"

namespace qw {

struct SchemeFileLoad {
  // What ReadSchemeFile made of the bytes; cancelled also when the stop came while they were being read.
  SchemeFileContents contents;
  // The file could not be opened or read (the contents are then empty).
  std::error_code readError;
  bool notAFile = false;
};

// Reads at most one byte past kSchemeFileLimit (enough to refuse a file as too large), then the schemes.
SchemeFileLoad LoadSchemeFile(const std::filesystem::path& path, const SchemeFileReading& reading = {});

}  // namespace qw
