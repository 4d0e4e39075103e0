#include <windows.h>

#include <condition_variable>
#include <cstdlib>
#include <mutex>

#include "watch/stop_requests.h"

namespace qw {
namespace {

struct State {
  std::mutex mutex;
  std::condition_variable changed;
  bool stopRequested = false;
  bool woken = false;
  bool finished = false;
  bool endAtOnce = false;
};

State& Shared() {
  static State state;
  return state;
}

// Runs on a thread of the system's own. Ctrl+C and Ctrl+Break are answered at once; for a closing console, a
// logoff or a shutdown the process ends as soon as this returns, so it returns only once qw-watch has ended
// its round and saved (the system allows a few seconds).
BOOL WINAPI OnConsoleEvent(DWORD event) {
  State& state = Shared();
  std::unique_lock lock(state.mutex);
  // Nothing under way yet that a stop would have to finish.
  if (state.endAtOnce) std::_Exit(0);
  state.stopRequested = true;
  state.changed.notify_all();
  if (event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT) return TRUE;
  state.changed.wait(lock, [&state] { return state.finished; });
  return TRUE;
}

}  // namespace

StopRequests::StopRequests() { SetConsoleCtrlHandler(OnConsoleEvent, TRUE); }

StopRequests::~StopRequests() {
  State& state = Shared();
  std::lock_guard lock(state.mutex);
  state.finished = true;
  state.changed.notify_all();
}

void StopRequests::EndAtOnce(bool atOnce) {
  State& state = Shared();
  std::lock_guard lock(state.mutex);
  state.endAtOnce = atOnce;
}

void StopRequests::Wake() {
  State& state = Shared();
  std::lock_guard lock(state.mutex);
  state.woken = true;
  state.changed.notify_all();
}

bool StopRequests::Wait(std::optional<std::chrono::nanoseconds> wait) {
  State& state = Shared();
  std::unique_lock lock(state.mutex);
  const auto ready = [&state] { return state.stopRequested || state.woken; };
  if (!wait) {
    state.changed.wait(lock, ready);
  } else {
    state.changed.wait_for(lock, *wait, ready);
  }
  state.woken = false;
  const bool stop = state.stopRequested;
  state.stopRequested = false;
  return stop;
}

}  // namespace qw
