#include "text/encoding.h"

#include <algorithm>
#include <cstring>

#include "text/code_page.h"

namespace qw {
namespace {

// The bytes without their NUL bytes: the text itself when it holds none, else a copy in storage. A NUL is
// never part of a longer character in UTF-8 or GBK, and a browser shows nothing for one, so leaving it out
// keeps the characters around it whole.
std::string_view WithoutNul(std::string_view bytes, std::string& storage) {
  if (std::memchr(bytes.data(), 0, bytes.size()) == nullptr) return bytes;
  storage.assign(bytes);
  std::erase(storage, '\0');
  return storage;
}

}  // namespace

namespace code_page {

// Reads the UTF-8 sequence at the start of s (not empty). Returns its length when it is well formed;
// otherwise returns 0 and sets `invalid` to the length of its maximal ill-formed subpart (at least one byte),
// the bytes that one replacement character stands for. This is the Unicode practice that Windows' converter
// follows too: a truncated sequence is one replacement, every stray continuation byte is one more.
std::size_t Utf8Sequence(std::string_view s, std::size_t& invalid) {
  const unsigned char c = static_cast<unsigned char>(s[0]);
  invalid = 1;
  if (c < 0x80) return 1;
  std::size_t length = 0;
  unsigned char low = 0x80;  // the range the second byte must lie in; later bytes are 0x80..0xBF
  unsigned char high = 0xBF;
  if (c >= 0xC2 && c <= 0xDF) {
    length = 2;
  } else if (c >= 0xE0 && c <= 0xEF) {
    length = 3;
    if (c == 0xE0) low = 0xA0;   // overlong below U+0800
    if (c == 0xED) high = 0x9F;  // surrogates
  } else if (c >= 0xF0 && c <= 0xF4) {
    length = 4;
    if (c == 0xF0) low = 0x90;   // overlong below U+10000
    if (c == 0xF4) high = 0x8F;  // beyond U+10FFFF
  } else {
    return 0;
  }
  for (std::size_t i = 1; i < length; ++i) {
    if (i >= s.size()) {
      invalid = i;
      return 0;
    }
    const unsigned char b = static_cast<unsigned char>(s[i]);
    if (b < low || b > high) {
      invalid = i;
      return 0;
    }
    low = 0x80;
    high = 0xBF;
  }
  return length;
}

}  // namespace code_page

std::string Utf8ToGbk(std::string_view bytes) {
  std::string withoutNul;
  bytes = WithoutNul(bytes, withoutNul);
  if (bytes.empty()) return {};
  // GBK never takes more bytes than UTF-8 for the same character, and a replacement takes one byte.
  std::string out(bytes.size(), '\0');
  std::size_t written = 0;
  while (!bytes.empty()) {
    bool noRoom = false;
    const std::size_t used = code_page::Utf8ToGbk(bytes, out, written, noRoom);
    bytes.remove_prefix(used);
    if (bytes.empty()) break;
    if (noRoom || out.size() - written < 8) {  // room for a replacement and the next try: grow and go on
      out.resize(out.size() + bytes.size() + 16);
      continue;
    }
    // Rejected here: a character GBK lacks, or a sequence that is not UTF-8. Either becomes one "?".
    std::size_t invalid = 0;
    const std::size_t valid = code_page::Utf8Sequence(bytes, invalid);
    out[written++] = '?';
    bytes.remove_prefix(valid != 0 ? valid : invalid);
  }
  out.resize(written);
  return out;
}

std::string GbkToUtf8(std::string_view gbk) {
  std::string withoutNul;
  gbk = WithoutNul(gbk, withoutNul);
  if (gbk.empty()) return {};
  static constexpr char kReplacement[] = "\xEF\xBF\xBD";
  // Every GBK byte becomes at most three UTF-8 bytes (a replacement character included).
  std::string out(gbk.size() * 3, '\0');
  std::size_t written = 0;
  while (!gbk.empty()) {
    bool noRoom = false;
    const std::size_t used = code_page::GbkToUtf8(gbk, out, written, noRoom);
    gbk.remove_prefix(used);
    if (gbk.empty()) break;
    if (noRoom || out.size() - written < 8) {  // room for a replacement and the next try: grow and go on
      out.resize(out.size() + gbk.size() * 3 + 16);
      continue;
    }
    std::memcpy(out.data() + written, kReplacement, 3);
    written += 3;
    // A lead byte and the non-ASCII byte after it form one character even when GBK leaves it unassigned, so
    // both become the one replacement and the following characters stay aligned. An ASCII byte after a lead
    // byte is not a valid second byte: only the lead is lost, and the ASCII character (a line break, say)
    // survives.
    const unsigned char lead = static_cast<unsigned char>(gbk[0]);
    const bool pair =
        lead >= 0x81 && lead <= 0xFE && gbk.size() >= 2 && static_cast<unsigned char>(gbk[1]) >= 0x80;
    gbk.remove_prefix(pair ? 2 : 1);
  }
  out.resize(written);
  return out;
}

std::optional<std::string> ExactGbk(std::string_view utf8) {
  if (utf8.find('\0') != std::string_view::npos) return std::nullopt;
  std::string gbk = Utf8ToGbk(utf8);
  // A refused character or sequence becomes "?", and no GBK character holds that byte (a second byte is
  // 0x40 or above), so a "?" more than the text had marks a loss.
  if (std::count(gbk.begin(), gbk.end(), '?') != std::count(utf8.begin(), utf8.end(), '?'))
    return std::nullopt;
  return gbk;
}

std::optional<std::string> ExactUtf8(std::string_view gbk) {
  if (gbk.find('\0') != std::string_view::npos) return std::nullopt;
  std::string utf8 = GbkToUtf8(gbk);
  if (Utf8ToGbk(utf8) != gbk) return std::nullopt;
  return utf8;
}

}  // namespace qw
