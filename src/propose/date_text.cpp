#include "propose/date_text.h"

#include <algorithm>

#include "text/encoding.h"
#include "text/gbk_text.h"

namespace qw::propose {

bool LooksLikeDate(std::string_view text) {
  if (text.size() > kLongestDate) return false;
  const auto holds = [&](std::string_view gbk) { return text.find(gbk) != std::string_view::npos; };
  if (holds(QW_GBK("昨天")) || holds(QW_GBK("今天")) || holds(QW_GBK("前天"))) return true;
  if (std::none_of(text.begin(), text.end(), IsAsciiDigit)) return false;
  if (holds(QW_GBK("年")) || holds(QW_GBK("月")) || holds(QW_GBK("前"))) return true;
  for (std::size_t i = 1; i + 1 < text.size(); ++i) {
    const char c = text[i];
    if ((c == '-' || c == '/' || c == ':' || c == '.') && IsAsciiDigit(text[i - 1]) &&
        IsAsciiDigit(text[i + 1])) {
      return true;
    }
  }
  return false;
}

}  // namespace qw::propose
