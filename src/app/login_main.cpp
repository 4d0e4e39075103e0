// quillwatch-login: the window the user logs in to a scheme's site in. The program writes one job line on
// standard input (render/render_protocol.h: the address, the browser identification and the encoding); when
// the user is done, the helper writes one answer line on standard output, whose cookies are those a fetch of
// the address would send, and ends. The end of its input (the program has gone) ends it too.

#include <unistd.h>

#include <QApplication>
#include <QLoggingCategory>
#include <QSocketNotifier>
#include <cstdio>
#include <memory>
#include <string>

#include "browser/engine_sandbox.h"
#include "browser/engine_switches.h"
#include "browser/engine_user.h"
#include "browser/helper_streams.h"
#include "browser/network_guard.h"
#include "login/login_window.h"

namespace {

// A job line is a few kilobytes at most.
constexpr std::size_t kLongestJob = 1u << 20;

bool WriteAll(int output, std::string line) {
  line += '\n';
  std::string_view rest(line);
  while (!rest.empty()) {
    const ssize_t n = ::write(output, rest.data(), rest.size());
    if (n <= 0) return false;
    rest.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

}  // namespace

int main(int, char** argv) {
  int input = -1;
  int output = -1;
  if (!qw::browser::TakeProtocolStreams("quillwatch-login", input, output)) return 1;

  qw::browser::CloseAllBut({input, output});
  // The tests' hook: a script that fills the login form and says when the login is done.
  const QString testScript = qEnvironmentVariable("QUILLWATCH_LOGIN_TEST_SCRIPT");
  QLoggingCategory::setFilterRules(QStringLiteral("qt.webenginecontext=false"));
  // The login page reaches what a rendered page may reach, through the same guard, or no page opens.
  std::string why;
  const QByteArrayList network = qw::browser::NetworkGuardSwitches(why);
  if (network.isEmpty()) {
    std::fprintf(stderr, "quillwatch-login: %s\n", why.c_str());
    return 1;
  }
  qw::browser::TakeEngineEnvironment(qw::browser::EngineSwitches(network));
  int arguments = 1;
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
  QApplication application(arguments, argv);
  QCoreApplication::setApplicationName(QStringLiteral("quillwatch-login"));
  QApplication::setQuitOnLastWindowClosed(false);
  // The page is the web's: the engine never runs as root nor without its sandbox. Root is given up only now,
  // once the window system has been reached with the caller's rights, and before any of the engine starts.
  qw::browser::EngineUser user;
  const std::string refusal = qw::browser::ReadyForSandboxedEngine(user);
  if (!refusal.empty()) {
    std::fprintf(stderr, "quillwatch-login: %s\n", refusal.c_str());
    return 1;
  }

  std::unique_ptr<qw::login::LoginWindow> window;
  std::string pending;
  QSocketNotifier notifier(input, QSocketNotifier::Read);
  QObject::connect(&notifier, &QSocketNotifier::activated, &application, [&] {
    char bytes[4096];
    const ssize_t n = ::read(input, bytes, sizeof bytes);
    if (n <= 0) {
      notifier.setEnabled(false);
      QCoreApplication::exit(0);
      return;
    }
    if (window) return;
    pending.append(bytes, static_cast<std::size_t>(n));
    const std::size_t end = pending.find('\n');
    if (end == std::string::npos) {
      if (pending.size() > kLongestJob) QCoreApplication::exit(2);
      return;
    }
    const std::optional<qw::RenderJob> job = qw::DecodeRenderJob(std::string_view(pending).substr(0, end));
    if (!job) {
      QCoreApplication::exit(2);
      return;
    }
    window = std::make_unique<qw::login::LoginWindow>(*job, testScript);
    QObject::connect(window.get(), &qw::login::LoginWindow::finished, &application,
                     [&](const qw::RenderAnswer& answer) {
                       WriteAll(output, qw::EncodeRenderAnswer(answer));
                       QCoreApplication::exit(0);
                     });
    window->show();
  });
  const int code = QApplication::exec();
  window.reset();
  return code;
}
