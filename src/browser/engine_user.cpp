#include "browser/engine_user.h"

#include <dirent.h>
#include <grp.h>
#include <pwd.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <vector>

namespace qw::browser {
namespace {

constexpr const char* kUser = "nobody";
// Private homes are /tmp/quillwatch-engine-<pid of their helper>-XXXXXX.
constexpr std::string_view kHomePrefix = "quillwatch-engine-";
constexpr const char* kTemporary = "/tmp";

std::string Because(const char* what) { return std::string(what) + std::strerror(errno); }

// Removes the homes of helpers that have gone without removing theirs: directories owned by uid whose
// helper no longer runs. A link or a file of that name is left alone.
void SweepLeftHomes(uid_t uid) {
  DIR* temporary = ::opendir(kTemporary);
  if (temporary == nullptr) return;
  std::vector<std::string> left;
  while (const dirent* entry = ::readdir(temporary)) {
    const std::string_view name(entry->d_name);
    if (!name.starts_with(kHomePrefix)) continue;
    const long pid = std::strtol(entry->d_name + kHomePrefix.size(), nullptr, 10);
    if (pid <= 0 || ::kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH) continue;
    const std::string path = std::string(kTemporary) + "/" + entry->d_name;
    struct stat info {};
    if (::lstat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == uid)
      left.push_back(path);
  }
  ::closedir(temporary);
  std::error_code ignored;
  for (const std::string& path : left) std::filesystem::remove_all(path, ignored);
}

// Whether every capability of the process is gone, as /proc shows it.
bool NoCapabilities() {
  std::ifstream status("/proc/self/status");
  int seen = 0;
  for (std::string line; std::getline(status, line);) {
    for (const char* name : {"CapInh:", "CapPrm:", "CapEff:", "CapAmb:"}) {
      if (!line.starts_with(name)) continue;
      ++seen;
      if (line.find_first_not_of("0\t ", std::strlen(name)) != std::string::npos) return false;
    }
  }
  return seen == 4;
}

// The directories the engine and Qt keep their files in, all inside home.
bool TakeHome(const std::string& home) {
  struct Place {
    const char* variable;
    const char* folder;
  };
  for (const Place& place :
       {Place{"XDG_CONFIG_HOME", "config"}, Place{"XDG_CACHE_HOME", "cache"}, Place{"XDG_DATA_HOME", "data"},
        Place{"XDG_RUNTIME_DIR", "runtime"}, Place{"TMPDIR", "tmp"}}) {
    const std::string path = home + "/" + place.folder;
    if (::mkdir(path.c_str(), 0700) != 0) return false;
    ::setenv(place.variable, path.c_str(), 1);
  }
  ::setenv("HOME", home.c_str(), 1);
  return ::chdir(home.c_str()) == 0;
}

}  // namespace

void CloseAllBut(std::initializer_list<int> keep) {
  std::vector<int> open;
  if (DIR* fds = ::opendir("/proc/self/fd")) {
    while (const dirent* entry = ::readdir(fds)) {
      const int fd = std::atoi(entry->d_name);
      if (fd > STDERR_FILENO && fd != ::dirfd(fds)) open.push_back(fd);
    }
    ::closedir(fds);
  }
  for (int fd : open) {
    if (std::find(keep.begin(), keep.end(), fd) == keep.end()) ::close(fd);
  }
}

EngineUser::~EngineUser() {
  if (home_.empty()) return;
  std::error_code ignored;
  std::filesystem::remove_all(home_, ignored);
}

std::string EngineUser::LeaveRoot() {
  if (::geteuid() != 0 && ::getuid() != 0) return {};
  const passwd* user = ::getpwnam(kUser);
  if (user == nullptr || user->pw_uid == 0 || user->pw_gid == 0) {
    return std::string("以 root 运行时需要用户 ") + kUser + " 来运行浏览器，系统中没有这个用户";
  }
  const uid_t uid = user->pw_uid;
  const gid_t gid = user->pw_gid;
  SweepLeftHomes(uid);

  std::string home =
      std::string(kTemporary) + "/" + std::string(kHomePrefix) + std::to_string(::getpid()) + "-XXXXXX";
  if (::mkdtemp(home.data()) == nullptr) return Because("无法建立浏览器的临时目录：");
  if (::chown(home.c_str(), uid, gid) != 0) {
    const std::string why = Because("无法建立浏览器的临时目录：");
    ::rmdir(home.c_str());
    return why;
  }
  home_ = home;

  if (::setgroups(0, nullptr) != 0 || ::setresgid(gid, gid, gid) != 0 || ::setresuid(uid, uid, uid) != 0) {
    return Because("无法放弃 root 权限：");
  }
  // Root must be out of reach for good: no id of the process is root's and it holds no capability.
  uid_t real = 0, effective = 0, saved = 0;
  gid_t realGroup = 0, effectiveGroup = 0, savedGroup = 0;
  if (::setuid(0) == 0 || ::setegid(0) == 0 || ::getresuid(&real, &effective, &saved) != 0 ||
      ::getresgid(&realGroup, &effectiveGroup, &savedGroup) != 0 || real != uid || effective != uid ||
      saved != uid || realGroup != gid || effectiveGroup != gid || savedGroup != gid ||
      ::getgroups(0, nullptr) != 0 || !NoCapabilities()) {
    return "放弃 root 权限后仍能取回，不能运行浏览器";
  }
  // Nothing the engine runs can gain privileges through a set-user-id program either.
  if (::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0) return Because("无法放弃 root 权限：");
  // Changing the ids made the process undumpable, which makes its files in /proc root's: the engine's
  // zygote, a child in a user namespace of its own, could then not write its id maps there, and would run
  // every renderer in this process's namespaces. Nothing of root is left to guard by now.
  if (::prctl(PR_SET_DUMPABLE, 1, 0, 0, 0) != 0) return Because("无法放弃 root 权限：");
  if (!TakeHome(home)) return Because("无法建立浏览器的临时目录：");
  return {};
}

}  // namespace qw::browser
