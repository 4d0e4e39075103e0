#include <string_view>

#include "system/memory_search.h"

namespace qw {

// Windows' C library has no memmem: the standard library's search, which looks for the first byte with memchr.
const char* FindInMemory(const char* haystack, std::size_t haystackSize, const char* needle,
                         std::size_t needleSize) {
  const std::string_view text(haystack, haystackSize);
  const std::size_t at = text.find(std::string_view(needle, needleSize));
  return at == std::string_view::npos ? nullptr : haystack + at;
}

}  // namespace qw
