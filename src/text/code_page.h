#pragma once
// The system's converter between UTF-8 and GBK (code page 936), one run at a time, for encoding.cpp: each
// converts input into out from index `written` on, within out's current size, and stops at the end of the
// input, at the first sequence it rejects (a character the other side lacks, bytes that are no character),
// or when out is full (then noRoom is set). Returns how many input bytes were consumed. A sequence cut by
// the end of the input counts as rejected.

#include <cstddef>
#include <string>
#include <string_view>

namespace qw::code_page {

std::size_t Utf8ToGbk(std::string_view input, std::string& out, std::size_t& written, bool& noRoom);
std::size_t GbkToUtf8(std::string_view input, std::string& out, std::size_t& written, bool& noRoom);

// Reads the UTF-8 sequence at the start of s (not empty). Returns its length when it is well formed;
// otherwise returns 0 and sets `invalid` to the length of its maximal ill-formed subpart (at least one byte).
std::size_t Utf8Sequence(std::string_view s, std::size_t& invalid);

}  // namespace qw::code_page
