#pragma once
// Texts that read as a date or a time, as list rows show them beside their titles.

#include <cstddef>
#include <string_view>

namespace qw::propose {

// The longest text read as a date.
inline constexpr std::size_t kLongestDate = 40;

// Whether the GBK text reads as a date or a time: digits joined by "-", "/", "." or ":" ("2024-05-12",
// "05-12 10:06"), or by 年, 月 and 日, or a time ago ("3 分钟前", 昨天).
bool LooksLikeDate(std::string_view text);

}  // namespace qw::propose
