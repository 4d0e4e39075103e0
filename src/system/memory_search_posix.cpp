/*
 * Forwards the search to the C library's memmem and returns its pointer, or nullptr when the
 * needle is absent.
 */
#include <string.h>

#include "system/memory_search.h"

namespace qw {

const char* FindInMemory(const char* haystack, std::size_t haystackSize, const char* needle,
                         std::size_t needleSize) {
  return static_cast<const char*>(memmem(haystack, haystackSize, needle, needleSize));
}

}  // namespace qw
