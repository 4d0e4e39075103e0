#include <clocale>
#include <fstream>

#include "support/child_program.h"
#include "support/chinese_dates.h"
#include "system/environment.h"

namespace qw::test {

// A locale of the test's own, compiled into dir: the system need not have zh_CN installed.
ChineseDateNames::ChineseDateNames(const std::filesystem::path& dir) {
  std::ofstream(dir / "qw-time") << R"(comment_char %
escape_char /
LC_CTYPE
copy "POSIX"
END LC_CTYPE
LC_TIME
abday "<U65E5>";"<U4E00>";"<U4E8C>";"<U4E09>";"<U56DB>";"<U4E94>";"<U516D>"
day "<U65E5>";"<U4E00>";"<U4E8C>";"<U4E09>";"<U56DB>";"<U4E94>";"<U516D>"
abmon "1<U6708>";"2<U6708>";"3<U6708>";"4<U6708>";"5<U6708>";"6<U6708>";"7<U6708>";"8<U6708>";/
      "9<U6708>";"10<U6708>";"11<U6708>";"12<U6708>"
mon "1<U6708>";"2<U6708>";"3<U6708>";"4<U6708>";"5<U6708>";"6<U6708>";"7<U6708>";"8<U6708>";/
    "9<U6708>";"10<U6708>";"11<U6708>";"12<U6708>"
d_t_fmt "%a %b %e %H:%M:%S %Y"
d_fmt "%m//%d//%y"
t_fmt "%H:%M:%S"
am_pm "AM";"PM"
t_fmt_ampm "%I:%M:%S %p"
END LC_TIME
)";
  // It warns of the categories left out, and writes the one given all the same: whether setlocale takes it
  // is what counts.
  RunProgram("/usr/bin/localedef",
             {"-c", "-i", (dir / "qw-time").string(), "-f", "UTF-8", (dir / "qw.UTF-8").string()});
  SetEnvironment("LOCPATH", dir.c_str());
  active_ = std::setlocale(LC_TIME, "qw.UTF-8") != nullptr;
}

ChineseDateNames::~ChineseDateNames() {
  std::setlocale(LC_TIME, "C");
  ClearEnvironment("LOCPATH");
}

}  // namespace qw::test
