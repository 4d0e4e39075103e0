// The status lines as qw-watch writes them: a title from a page can neither act on the terminal nor make the
// journal take the line for binary data.

#include "watch/line_status_log.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "text/encoding.h"

namespace qw {
namespace {

// What the log writes for one status line, without its time.
std::string Written(const std::string& gbk) {
  char* buffer = nullptr;
  std::size_t size = 0;
  std::FILE* out = open_memstream(&buffer, &size);
  {
    LineStatusLog log(out, [] { return std::time_t{0}; });
    log.AppendStatusLine("\r\n" + gbk);
  }
  std::fclose(out);
  std::string text(buffer, size);
  std::free(buffer);
  const std::string prefix = LinePrefix(0);
  EXPECT_EQ(text.substr(0, prefix.size()), prefix);
  return text.substr(prefix.size());
}

TEST(LineStatusLogTest, ControlsFromAPageAreWrittenVisibly) {
  struct Case {
    const char* label;
    std::string gbk;
    std::string written;  // UTF-8
  };
  const Case cases[] = {
      {"colour and title sequences", "A\x1b[31mred\x1b]0;owned\x07", "A␛[31mred␛]0;owned␇\n"},
      {"a lone line break, a tab", "one\rtwo\nthree\tfour", "one two three four\n"},
      {"start of heading, backspace, DEL",
       "a\x01"
       "b\bc\x7f",
       "a␁b␈c␡\n"},
      {"Chinese around a control", QW_GBK("新帖") + "\x1b" + QW_GBK("子"), "新帖␛子\n"},
      {"plain text stays", QW_GBK("任务3已结束----2026-12-9 10:0 0"), "任务3已结束----2026-12-9 10:0 0\n"},
  };
  for (const Case& c : cases) EXPECT_EQ(Written(c.gbk), c.written) << c.label;
}

TEST(LineStatusLogTest, C1ControlsBecomeTheReplacementCharacter) {
  // Only UTF-8 text carries them (a GBK page never does): "\xc2\x9b" is the one-character CSI.
  EXPECT_EQ(PrintableText("a\xc2\x9b"
                          "31mb\xc2\x85"
                          "c\xc2\xa0"),
            "a\xef\xbf\xbd"
            "31mb\xef\xbf\xbd"
            "c\xc2\xa0");
}

}  // namespace
}  // namespace qw
