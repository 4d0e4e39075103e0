// quillwatch-render: renders pages for the program. Jobs come on standard input and answers go to standard
// output, one JSON line each (render/render_protocol.h); the end of the input ends it. It shows nothing and
// needs no display: it always uses Qt's offscreen platform.

#include <unistd.h>

#include <QGuiApplication>
#include <string>

#include "browser/engine_sandbox.h"
#include "browser/engine_switches.h"
#include "browser/engine_user.h"
#include "browser/helper_streams.h"
#include "browser/network_guard.h"
#include "browser/render_server.h"

int main(int, char** argv) {
  int input = -1;
  int output = -1;
  if (!qw::browser::TakeProtocolStreams("quillwatch-render", input, output)) return 1;

  // Every page is hostile: the engine never runs as root nor without its sandbox. Where either cannot be
  // had, the helper renders nothing and answers every job with why.
  qw::browser::CloseAllBut({input, output});
  qw::browser::QuietEngine("quillwatch-render");
  qw::browser::EngineUser user;
  const std::string refusal = qw::browser::ReadyForSandboxedEngine(user).why;
  qputenv("QT_QPA_PLATFORM", "offscreen");
  // The engine's switches are the helper's own: nothing from the caller's environment or command line opens a
  // debugging port or changes how pages are run.
  // Every connection of a page goes through the helper's guard, or no page opens.
  std::string why;
  const QByteArrayList network = qw::browser::NetworkGuardSwitches(why);
  if (network.isEmpty()) {
    qw::browser::HelperError(why);
    return 1;
  }
  qw::browser::TakeEngineEnvironment(qw::browser::EngineSwitches(network));
  int arguments = 1;
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
  QGuiApplication application(arguments, argv);
  QCoreApplication::setApplicationName(QStringLiteral("quillwatch-render"));
  qw::browser::RenderServer server(input, output, refusal);
  return QGuiApplication::exec();
}
