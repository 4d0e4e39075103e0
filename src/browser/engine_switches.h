#pragma once
// The web engine's command-line switches for rendering pages: nothing goes out but what the page itself asks
// for (no background networking, updates, reports or look-ups of the engine's own), and no GPU, since no page
// is ever shown.

#include <QByteArray>
#include <QByteArrayList>

namespace qw::browser {

// The switches the helper renders with; network holds those of its way to the network, and without any the
// engine connects directly.
QByteArray EngineSwitches(const QByteArrayList& network);

// Sets up the engine's environment before the application object exists: every QTWEBENGINE_ variable the
// caller left is removed (a debugging port, switches of its own, the sandbox turned off, other paths to the
// engine's programs), and QTWEBENGINE_CHROMIUM_FLAGS becomes switches alone (none when empty).
void TakeEngineEnvironment(const QByteArray& switches);

}  // namespace qw::browser
