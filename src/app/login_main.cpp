// quillwatch-login: the window the user logs in to a scheme's site in. The program writes one job line on
// standard input (render/render_protocol.h: the address, the browser identification and the encoding); when
// the user is done, the helper writes one answer line on standard output, whose cookies are those a fetch of
// the address would send, and ends; where the engine cannot run in its sandbox, the answer says why instead
// and no window opens. The end of its input (the program has gone) ends it too.

#include <unistd.h>

#include <QApplication>
#include <QSocketNotifier>
#include <memory>
#include <string>

#include "browser/engine_sandbox.h"
#include "browser/engine_switches.h"
#include "browser/engine_user.h"
#include "browser/helper_streams.h"
#include "browser/network_guard.h"
#include "browser/test_seams.h"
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
  qw::browser::QuietEngine("quillwatch-login");
  // The login page reaches what a rendered page may reach, through the same guard, or no page opens.
  std::string why;
  const QByteArrayList network = qw::browser::NetworkGuardSwitches(why);
  if (network.isEmpty()) {
    qw::browser::HelperError(why);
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
  // Where the engine cannot be had, the job is answered with why, and no window opens.
  qw::browser::EngineUser user;
  const std::string refusal = qw::browser::ReadyForSandboxedEngine(user).why;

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
    if (!refusal.empty()) {
      notifier.setEnabled(false);
      qw::RenderAnswer refused;
      refused.id = job->id;
      refused.error = refusal;
      WriteAll(output, qw::EncodeRenderAnswer(refused));
      QCoreApplication::exit(0);
      return;
    }
    window = std::make_unique<qw::login::LoginWindow>(*job, qw::browser::LoginTestScript());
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
