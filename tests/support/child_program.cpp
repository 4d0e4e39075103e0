/*
 * Holds the platform-neutral half of ChildProgram. Reader threads pour each pipe into out_ or err_
 * under mutex_, while Out, Err, WaitForOutput and Wait poll instead of blocking.
 */
#include "support/child_program.h"

#include <unistd.h>

namespace qw::test {

void ChildProgram::Read(int fd, std::string& into) {
  char buffer[4096];
  for (;;) {
    const auto got = ::read(fd, buffer, sizeof buffer);
    // The loop ends at end of file, which comes once every write end of the pipe is closed, or on
    // a read error. The lock covers only the append, so Out() can copy meanwhile.
    if (got <= 0) break;
    std::lock_guard lock(mutex_);
    into.append(buffer, static_cast<std::size_t>(got));
  }
  ::close(fd);
}

std::string ChildProgram::Out() const {
  std::lock_guard lock(mutex_);
  return out_;
}

std::string ChildProgram::Err() const {
  std::lock_guard lock(mutex_);
  return err_;
}

bool ChildProgram::WaitForOutput(const std::function<bool(const std::string&)>& done,
                                 std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  for (;;) {
    if (done(Out())) return true;
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

std::optional<int> ChildProgram::Wait(std::chrono::milliseconds limit) {
  // A failed start leaves pid_ at -1, so there is nothing to wait for.
  if (pid_ <= 0) return -1;
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!Reaped()) {
    if (std::chrono::steady_clock::now() >= deadline) return std::nullopt;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  // The readers are joined only after the process has ended, so Out() and Err() then hold what the
  // pipes carried up to end of file.
  for (std::thread& reader : readers_) {
    if (reader.joinable()) reader.join();
  }
  return status_;
}

ProgramRun RunProgram(const std::string& path, const std::vector<std::string>& arguments,
                      std::chrono::milliseconds limit, const ChildStreams& streams) {
  ChildProgram program(path, arguments, streams);
  ProgramRun run;
  // -2 marks a program still running at the limit; the ChildProgram destructor then kills and
  // reaps it.
  run.status = program.Wait(limit).value_or(-2);
  run.out = program.Out();
  run.err = program.Err();
  return run;
}

}  // namespace qw::test
