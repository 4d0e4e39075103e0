#include "browser/helper_streams.h"

#include <fcntl.h>
#include <unistd.h>

#include <QString>
#include <QtGlobal>
#include <csignal>
#include <cstdio>
#include <string_view>

namespace qw::browser {
namespace {

// Where the helper's own errors go, and the helper's name before them.
int errors = STDERR_FILENO;
const char* name = "";

void WriteLine(const std::string& line) {
  std::string_view rest(line);
  while (!rest.empty()) {
    const ssize_t n = ::write(errors, rest.data(), rest.size());
    if (n <= 0) return;
    rest.remove_prefix(static_cast<std::size_t>(n));
  }
}

void PassOnErrors(QtMsgType type, const QMessageLogContext&, const QString& message) {
  if (type == QtCriticalMsg || type == QtFatalMsg) HelperError(message.toStdString());
}

}  // namespace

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

void QuietEngine(const char* helper) {
  name = helper;
  const int kept = ::fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 3);
  const int nothing = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
  // Without either, the chatter stays where it was rather than the errors getting lost.
  if (kept < 0 || nothing < 0 || ::dup2(nothing, STDOUT_FILENO) < 0 || ::dup2(nothing, STDERR_FILENO) < 0) {
    if (kept >= 0) ::close(kept);
  } else {
    errors = kept;
  }
  if (nothing >= 0) ::close(nothing);
  qInstallMessageHandler(PassOnErrors);
}

void HelperError(const std::string& text) { WriteLine(std::string(name) + ": " + text + "\n"); }

}  // namespace qw::browser
