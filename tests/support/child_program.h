#pragma once
// A program the test starts with its standard output and error read into memory as they come, so a test can
// wait for a line, stop or kill the program at that moment and wait for its end.

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace qw::test {

// Where a started program's standard streams lead, beyond the two pipes the test reads.
struct ChildStreams {
  // A file read as standard input; empty: the test's own standard input.
  std::filesystem::path input;
  // Standard error into the same pipe as standard output (Out(), in the order written), as "2>&1" does.
  bool errorsJoined = false;
};

class ChildProgram {
 public:
  // Starts path with the arguments (the program's name is added).
  ChildProgram(const std::string& path, const std::vector<std::string>& arguments,
               const ChildStreams& streams = {});
  // Kills a program still running and waits for it.
  ~ChildProgram();
  ChildProgram(const ChildProgram&) = delete;
  ChildProgram& operator=(const ChildProgram&) = delete;

  pid_t Pid() const { return pid_; }
  std::string Out() const;
  std::string Err() const;
  // Waits until the output read so far satisfies done; whether it did within the limit.
  bool WaitForOutput(const std::function<bool(const std::string& out)>& done,
                     std::chrono::milliseconds limit);
  // Asks the program to stop as a service manager or a user at its console does: SIGTERM on Linux, Ctrl+Break
  // on Windows. False when the system could not deliver it.
  bool Stop() const;
  // Ends the program at once (SIGKILL, TerminateProcess).
  void Kill() const;
  // The exit status once the program has ended and its output is read (-1 when a signal ended it); nothing
  // when it is still running at the limit.
  std::optional<int> Wait(std::chrono::milliseconds limit);

 private:
  void Read(int fd, std::string& into);
  // Takes the program's exit status into status_ once it has ended, without waiting.
  bool Reaped();

  pid_t pid_ = -1;
  // The system's handle of the process, where it has one (Windows).
  std::intptr_t handle_ = 0;
  bool reaped_ = false;
  int status_ = -1;
  mutable std::mutex mutex_;
  std::string out_;
  std::string err_;
  std::vector<std::thread> readers_;
};

// Runs the program to its end and gives its exit status and output.
struct ProgramRun {
  int status = -1;
  std::string out;
  std::string err;
};
ProgramRun RunProgram(const std::string& path, const std::vector<std::string>& arguments,
                      std::chrono::milliseconds limit = std::chrono::seconds(60),
                      const ChildStreams& streams = {});

}  // namespace qw::test
