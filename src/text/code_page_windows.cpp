#include <windows.h>

#include <array>
#include <cstdint>
#include <memory>

#include "text/code_page.h"

namespace qw::code_page {
namespace {

// Code page 936 as Windows converts it, read once through MultiByteToWideChar into two tables, less what the
// GBK converter of the C library on Linux refuses, so that a page converts to the same bytes on both:
// Windows gives the user-defined areas (AAA1-AFFE, F8A1-FEFE, A140-A7A0) and 0xFF private-use characters,
// where that converter sees no character.
class Tables {
 public:
  Tables() {
    toUnicode_.fill(0);
    fromUnicode_.fill(0);
    for (unsigned lead = 0x81; lead <= 0xFE; ++lead) {
      for (unsigned trail = 0x40; trail <= 0xFE; ++trail) {
        if (trail == 0x7F) continue;
        const char pair[2] = {static_cast<char>(lead), static_cast<char>(trail)};
        wchar_t wide[2] = {};
        if (MultiByteToWideChar(936, MB_ERR_INVALID_CHARS, pair, 2, wide, 2) != 1) continue;
        const std::uint16_t unicode = static_cast<std::uint16_t>(wide[0]);
        if (unicode == 0xFFFD || (unicode >= 0xE000 && unicode <= 0xF8FF)) continue;
        const std::uint16_t gbk = static_cast<std::uint16_t>(lead << 8 | trail);
        toUnicode_[gbk] = unicode;
        if (fromUnicode_[unicode] == 0) fromUnicode_[unicode] = gbk;
      }
    }
    fromUnicode_[0x20AC] = 0x80;  // the euro sign, one byte
  }

  // The character of a GBK pair or of 0x80; 0 for none.
  std::uint16_t ToUnicode(std::uint16_t gbk) const { return gbk == 0x80 ? 0x20AC : toUnicode_[gbk]; }
  // The GBK bytes of a character above ASCII (0x80 alone for the euro sign); 0 for none.
  std::uint16_t FromUnicode(std::uint32_t unicode) const {
    return unicode < fromUnicode_.size() ? fromUnicode_[unicode] : 0;
  }

 private:
  std::array<std::uint16_t, 65536> toUnicode_;
  std::array<std::uint16_t, 65536> fromUnicode_;
};

const Tables& CodePage936() {
  static const std::unique_ptr<Tables> tables = std::make_unique<Tables>();
  return *tables;
}

std::size_t Utf8Length(std::uint32_t unicode) { return unicode < 0x80 ? 1 : unicode < 0x800 ? 2 : 3; }

void PutUtf8(std::uint32_t unicode, char* out) {
  if (unicode < 0x80) {
    out[0] = static_cast<char>(unicode);
  } else if (unicode < 0x800) {
    out[0] = static_cast<char>(0xC0 | unicode >> 6);
    out[1] = static_cast<char>(0x80 | (unicode & 0x3F));
  } else {
    out[0] = static_cast<char>(0xE0 | unicode >> 12);
    out[1] = static_cast<char>(0x80 | (unicode >> 6 & 0x3F));
    out[2] = static_cast<char>(0x80 | (unicode & 0x3F));
  }
}

std::uint32_t DecodeUtf8(std::string_view s, std::size_t length) {
  const auto byte = [&](std::size_t i) { return static_cast<std::uint32_t>(static_cast<unsigned char>(s[i])); };
  switch (length) {
    case 1:
      return byte(0);
    case 2:
      return (byte(0) & 0x1F) << 6 | (byte(1) & 0x3F);
    case 3:
      return (byte(0) & 0x0F) << 12 | (byte(1) & 0x3F) << 6 | (byte(2) & 0x3F);
    default:
      return (byte(0) & 0x07) << 18 | (byte(1) & 0x3F) << 12 | (byte(2) & 0x3F) << 6 | (byte(3) & 0x3F);
  }
}

}  // namespace

std::size_t Utf8ToGbk(std::string_view input, std::string& out, std::size_t& written, bool& noRoom) {
  const Tables& tables = CodePage936();
  std::size_t at = 0;
  while (at < input.size()) {
    std::size_t invalid = 0;
    const std::size_t length = Utf8Sequence(input.substr(at), invalid);
    if (length == 0) break;
    const std::uint32_t unicode = DecodeUtf8(input.substr(at), length);
    const std::uint16_t gbk = unicode < 0x80 ? static_cast<std::uint16_t>(unicode) : tables.FromUnicode(unicode);
    if (unicode >= 0x80 && gbk == 0) break;
    const std::size_t size = gbk > 0xFF ? 2 : 1;
    if (out.size() - written < size) {
      noRoom = true;
      break;
    }
    if (size == 2) out[written++] = static_cast<char>(gbk >> 8);
    out[written++] = static_cast<char>(gbk & 0xFF);
    at += length;
  }
  return at;
}

std::size_t GbkToUtf8(std::string_view input, std::string& out, std::size_t& written, bool& noRoom) {
  const Tables& tables = CodePage936();
  std::size_t at = 0;
  while (at < input.size()) {
    const unsigned char lead = static_cast<unsigned char>(input[at]);
    std::uint32_t unicode = lead;
    std::size_t length = 1;
    if (lead >= 0x80) {
      if (lead == 0x80) {
        unicode = tables.ToUnicode(0x80);
      } else if (lead == 0xFF || at + 1 >= input.size()) {
        break;
      } else {
        length = 2;
        unicode = tables.ToUnicode(static_cast<std::uint16_t>(lead << 8 | static_cast<unsigned char>(input[at + 1])));
      }
      if (unicode == 0) break;
    }
    const std::size_t size = Utf8Length(unicode);
    if (out.size() - written < size) {
      noRoom = true;
      break;
    }
    PutUtf8(unicode, out.data() + written);
    written += size;
    at += length;
  }
  return at;
}

}  // namespace qw::code_page
