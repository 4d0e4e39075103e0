/*
 * Starts the program with posix_spawn, with standard output and standard error (or both) on pipes
 * whose read ends feed two reader threads. The program is ended through waitpid: Reaped polls
 * without blocking, and the destructor kills and reaps a program not yet reaped.
 */
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "support/child_program.h"

extern char** environ;

namespace qw::test {

ChildProgram::ChildProgram(const std::string& path, const std::vector<std::string>& arguments,
                           const ChildStreams& streams) {
  int out[2];
  int err[2];
  // Close-on-exec keeps these ends out of the program, and its standard streams get dup2 copies,
  // which do not carry the flag. If pipe creation fails, the constructor returns with pid_ still
  // -1 and no reader threads.
  if (::pipe2(out, O_CLOEXEC) != 0 || ::pipe2(err, O_CLOEXEC) != 0) return;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (!streams.input.empty())
    posix_spawn_file_actions_addopen(&actions, 0, streams.input.c_str(), O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  posix_spawn_file_actions_adddup2(&actions, streams.errorsJoined ? out[1] : err[1], 2);
  // The test's own blocked or ignored signals are not the program's.
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t none;
  sigemptyset(&none);
  sigset_t all;
  sigfillset(&all);
  posix_spawnattr_setsigmask(&attributes, &none);
  posix_spawnattr_setsigdefault(&attributes, &all);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  std::vector<std::string> words{path};
  words.insert(words.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  if (::posix_spawn(&pid_, path.c_str(), &actions, &attributes, argv.data(), environ) != 0) pid_ = -1;
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  ::close(out[1]);
  ::close(err[1]);
  // The write ends were closed above, so these readers see end of file once the program exits.
  // After a failed spawn they see it at once.
  readers_.emplace_back([this, fd = out[0]] { Read(fd, out_); });
  readers_.emplace_back([this, fd = err[0]] { Read(fd, err_); });
}

ChildProgram::~ChildProgram() {
  if (pid_ > 0 && !reaped_) {
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
  }
  for (std::thread& reader : readers_) {
    if (reader.joinable()) reader.join();
  }
}

// Only an unreaped pid is signalled, since after waitpid the number may be reused by another
// process.
bool ChildProgram::Stop() const { return pid_ > 0 && !reaped_ && ::kill(pid_, SIGTERM) == 0; }

void ChildProgram::Kill() const {
  if (pid_ > 0 && !reaped_) ::kill(pid_, SIGKILL);
}

bool ChildProgram::Reaped() {
  if (reaped_) return true;
  int status = 0;
  if (::waitpid(pid_, &status, WNOHANG) != pid_) return false;
  reaped_ = true;
  status_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return true;
}

}  // namespace qw::test
