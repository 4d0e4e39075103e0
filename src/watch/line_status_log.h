#pragma once
// The status log written as lines of text to a stream, for monitoring without a window: each line the status
// box would show becomes one line in UTF-8, after the local time it began at. A line is written once it is
// whole, that is when the next one begins or when Flush is called (the end of a round, the end of the run),
// so that a text appended to the line before it (as the status box shows it) stays on that line.

#include <cstdio>
#include <ctime>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>

#include "log/status_log.h"

namespace qw {

class LineStatusLog final : public StatusLog {
 public:
  // Writes to out; clock gives the time of each line (tests pass their own).
  explicit LineStatusLog(std::FILE* out, std::function<std::time_t()> clock = {});
  ~LineStatusLog() override { Flush(); }

  void AppendStatusLine(std::string text) override;
  // A new text replaces the box's: what it holds is written as new lines, an empty one writes nothing.
  void SetStatusText(std::string text) override;
  // Writes the line begun, if any.
  void Flush();

 private:
  void Add(std::string_view gbk);
  void WriteLine();

  std::FILE* out_;
  std::function<std::time_t()> clock_;
  std::mutex mutex_;
  bool open_ = false;
  std::time_t began_ = 0;
  std::string line_;  // GBK
};

// The text with every control a terminal or the journal would act on made visible: C0 controls as their
// pictures (line breaks and tabs as spaces, so a line stays one line), DEL as ␡, C1 controls as U+FFFD. A
// title from a page can then neither colour the terminal, nor retitle it, nor make the journal call the line
// binary. UTF-8 in, UTF-8 out.
std::string PrintableText(std::string_view utf8);

// "2026-03-01 08:05:09 " for the local time when.
std::string LinePrefix(std::time_t when);

}  // namespace qw
