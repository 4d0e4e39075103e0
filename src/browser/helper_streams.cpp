#include "browser/helper_streams.h"

#include <fcntl.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>

namespace qw::browser {

bool TakeProtocolStreams(const char* helper, int& input, int& output) {
  input = ::fcntl(STDIN_FILENO, F_DUPFD_CLOEXEC, 3);
  output = ::fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 3);
  const int nothing = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
  if (input < 0 || output < 0 || nothing < 0 || ::dup2(nothing, STDIN_FILENO) < 0 ||
      ::dup2(STDERR_FILENO, STDOUT_FILENO) < 0) {
    std::perror(helper);
    return false;
  }
  ::close(nothing);
  // A program that stops listening ends the helper through a failed write, not a signal.
  std::signal(SIGPIPE, SIG_IGN);
  return true;
}

}  // namespace qw::browser
