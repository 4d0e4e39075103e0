#pragma once
// The C library's search for bytes in bytes (memmem), where the system has one.

#include <cstddef>

namespace qw {

// The first occurrence of needle (not empty) in haystack, or nullptr.
const char* FindInMemory(const char* haystack, std::size_t haystackSize, const char* needle,
                         std::size_t needleSize);

}  // namespace qw
