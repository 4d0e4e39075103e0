#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <ctime>

#include "watch/stop_requests.h"

namespace qw {
namespace {

// The worker tells the main thread it has ended with this signal.
constexpr int kWoken = SIGUSR1;

pthread_t mainThread;

sigset_t WatchedSignals() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGTERM);
  sigaddset(&set, SIGINT);
  sigaddset(&set, kWoken);
  return set;
}

}  // namespace

StopRequests::StopRequests() {
  mainThread = pthread_self();
  // Every thread started from here on leaves these signals to the main thread's wait.
  const sigset_t signals = WatchedSignals();
  pthread_sigmask(SIG_BLOCK, &signals, nullptr);
  signal(SIGPIPE, SIG_IGN);
}

StopRequests::~StopRequests() = default;

namespace {

void EndNow(int) { ::_exit(0); }

}  // namespace

void StopRequests::EndAtOnce(bool atOnce) {
  sigset_t stops;
  sigemptyset(&stops);
  sigaddset(&stops, SIGTERM);
  sigaddset(&stops, SIGINT);
  if (atOnce) {
    struct sigaction action {};
    action.sa_handler = EndNow;
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
  }
  // A signal that comes once they are blocked again stays pending for the sigwait.
  pthread_sigmask(atOnce ? SIG_UNBLOCK : SIG_BLOCK, &stops, nullptr);
}

void StopRequests::Wake() { pthread_kill(mainThread, kWoken); }

bool StopRequests::Wait(std::optional<std::chrono::nanoseconds> wait) {
  const sigset_t signals = WatchedSignals();
  int number = 0;
  if (!wait) {
    if (sigwait(&signals, &number) != 0) return false;
  } else {
    const auto ns = std::max<std::chrono::nanoseconds::rep>(wait->count(), 0);
    const timespec limit{static_cast<std::time_t>(ns / 1'000'000'000), static_cast<long>(ns % 1'000'000'000)};
    number = sigtimedwait(&signals, nullptr, &limit);
  }
  return number == SIGTERM || number == SIGINT;
}

}  // namespace qw
