#include "browser/engine_switches.h"

#include <QByteArrayList>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

extern char** environ;

namespace qw::browser {
namespace {

// The largest heap a page's scripts may build, in MiB: a page that builds without end crashes its own
// renderer instead of taking the machine's memory.
constexpr const char* kScriptHeapMiB = "256";

}  // namespace

QByteArray EngineSwitches(const QByteArrayList& network) {
  QByteArrayList switches{
      // The engine's own traffic: none.
      "--disable-background-networking",
      "--disable-component-update",
      "--disable-domain-reliability",
      "--disable-sync",
      "--disable-default-apps",
      "--disable-client-side-phishing-detection",
      "--safebrowsing-disable-auto-update",
      "--no-pings",
      "--dns-prefetch-disable",
      "--disable-breakpad",
      "--disable-features=Translate,MediaRouter,DialMediaRouteProvider,OptimizationHints,"
      "AutofillServerCommunication,NetworkTimeServiceQuerying,CertificateTransparencyComponentUpdater,"
      "InterestFeedContentSuggestions,SpareRendererForSitePerProcess",
      // Nothing is shown, so nothing is drawn with a GPU; no sound either.
      "--disable-gpu",
      "--disable-gpu-compositing",
      "--mute-audio",
      // A page no one looks at still runs its timers on time.
      "--disable-background-timer-throttling",
      "--disable-renderer-backgrounding",
      "--disable-backgrounding-occluded-windows",
      // Two pages at once need no more renderers than two; a page's heap has a ceiling.
      "--renderer-process-limit=2",
      QByteArray("--js-flags=--max-old-space-size=") + kScriptHeapMiB,
  };
  // How the pages reach the network: without a guard, directly, as the program's own fetches do.
  switches << (network.isEmpty() ? QByteArrayList{"--no-proxy-server"} : network);
  return switches.join(' ');
}

void TakeEngineEnvironment(const QByteArray& switches) {
  static constexpr std::string_view kPrefix = "QTWEBENGINE_";
  std::vector<std::string> names;
  for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
    const std::string_view variable(*entry);
    const std::string_view name = variable.substr(0, variable.find('='));
    if (name.starts_with(kPrefix)) names.emplace_back(name);
  }
  for (const std::string& name : names) ::unsetenv(name.c_str());
  if (!switches.isEmpty()) ::setenv("QTWEBENGINE_CHROMIUM_FLAGS", switches.constData(), 1);
}

}  // namespace qw::browser
