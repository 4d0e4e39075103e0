#pragma once
// The requests to stop that reach qw-watch from outside, waited for on its main thread: SIGTERM and SIGINT on
// Linux (a reader of the output that went away, SIGPIPE, is no request); on Windows Ctrl+C, Ctrl+Break, the
// console window closed, the user logging off and the system shutting down.

#include <chrono>
#include <optional>

namespace qw {

class StopRequests {
 public:
  // Made first in main, before any other thread starts.
  StopRequests();
  // The process may end now: on Windows a closing console waited for this.
  ~StopRequests();
  StopRequests(const StopRequests&) = delete;
  StopRequests& operator=(const StopRequests&) = delete;

  // While atOnce (from the main thread, before other threads start), a request to stop ends the program at
  // once with status 0; afterwards requests wait for Wait again, one that came meanwhile included.
  void EndAtOnce(bool atOnce);
  // From any thread: ends the main thread's Wait (the worker has ended).
  void Wake();
  // Waits for a request to stop (true), or for Wake or the end of wait (false).
  bool Wait(std::optional<std::chrono::nanoseconds> wait = std::nullopt);
};

}  // namespace qw
