#include "watch/line_status_log.h"

#include "text/encoding.h"

namespace qw {

std::string LinePrefix(std::time_t when) {
  std::tm local{};
  localtime_r(&when, &local);
  char text[32];
  const std::size_t size = std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S ", &local);
  return std::string(text, size);
}

std::string PrintableText(std::string_view utf8) {
  std::string text;
  text.reserve(utf8.size());
  for (std::size_t i = 0; i < utf8.size(); ++i) {
    const auto c = static_cast<unsigned char>(utf8[i]);
    if (c == '\r' || c == '\n' || c == '\t') {
      // A lone carriage return or line feed from a page would split the line; the journal keeps it whole.
      text += ' ';
    } else if (c < 0x20) {
      // U+2400 to U+241F, the control's own picture: "\x1b" becomes "␛".
      text += "\xE2\x90";
      text += static_cast<char>(0x80 + c);
    } else if (c == 0x7F) {
      text += "\xE2\x90\xA1";  // ␡
    } else if (c == 0xC2 && i + 1 < utf8.size() && static_cast<unsigned char>(utf8[i + 1]) >= 0x80 &&
               static_cast<unsigned char>(utf8[i + 1]) <= 0x9F) {
      text += "\xEF\xBF\xBD";  // a C1 control (U+0080 to U+009F): the replacement character
      ++i;
    } else {
      text += static_cast<char>(c);
    }
  }
  return text;
}

LineStatusLog::LineStatusLog(std::FILE* out, std::function<std::time_t()> clock)
    : out_(out), clock_(std::move(clock)) {
  if (!clock_) clock_ = [] { return std::time(nullptr); };
}

void LineStatusLog::AppendStatusLine(std::string text) {
  std::lock_guard lock(mutex_);
  Add(text);
}

void LineStatusLog::SetStatusText(std::string text) {
  std::lock_guard lock(mutex_);
  WriteLine();
  if (!text.empty()) Add("\r\n" + text);
}

void LineStatusLog::Flush() {
  std::lock_guard lock(mutex_);
  WriteLine();
}

void LineStatusLog::Add(std::string_view gbk) {
  // Every "\r\n" ends the line before it; a text without one goes on with the line begun.
  for (;;) {
    const std::size_t end = gbk.find("\r\n");
    const std::string_view piece = gbk.substr(0, end);
    if (!piece.empty()) {
      if (!open_) {
        open_ = true;
        began_ = clock_();
      }
      line_.append(piece);
    }
    if (end == std::string_view::npos) return;
    WriteLine();
    gbk.remove_prefix(end + 2);
  }
}

void LineStatusLog::WriteLine() {
  if (!open_) return;
  const std::string whole = LinePrefix(began_) + PrintableText(GbkToUtf8(line_)) + "\n";
  std::fwrite(whole.data(), 1, whole.size(), out_);
  std::fflush(out_);
  open_ = false;
  line_.clear();
}

}  // namespace qw
