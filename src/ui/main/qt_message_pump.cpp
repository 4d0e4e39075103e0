#include "ui/main/qt_message_pump.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>
#include <chrono>

#include "ui/main/window_waits.h"

namespace qw::ui {
namespace {

// Handles one batch of events, sleeping until something arrives or the deadline passes.
void WaitForEvents(SteadyTime deadline, QEventLoop::ProcessEventsFlags flags) {
  using namespace std::chrono;
  const auto remaining = ceil<milliseconds>(deadline - steady_clock::now());
  if (remaining.count() <= 0) {
    QCoreApplication::processEvents(flags);
    return;
  }
  // The timer only wakes the wait at the deadline; it does nothing itself.
  QTimer wake;
  wake.setSingleShot(true);
  wake.setTimerType(Qt::PreciseTimer);
  wake.start(static_cast<int>(std::min<milliseconds::rep>(remaining.count(), 1'000'000)));
  QCoreApplication::processEvents(flags | QEventLoop::WaitForMoreEvents);
}

}  // namespace

// Each of them is a wait on the window thread: the handlers it runs release nothing meanwhile.
void QtMessagePump::ProcessPending() {
  const WindowWait wait;
  QCoreApplication::processEvents(QEventLoop::AllEvents);
}

void QtMessagePump::ProcessUntil(SteadyTime deadline) {
  const WindowWait wait;
  WaitForEvents(deadline, QEventLoop::AllEvents);
}

void QtMessagePump::ProcessNonInputUntil(SteadyTime deadline) {
  const WindowWait wait;
  WaitForEvents(deadline, QEventLoop::ExcludeUserInputEvents);
}

}  // namespace qw::ui
