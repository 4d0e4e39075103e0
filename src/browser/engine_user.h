#pragma once
// The user the web engine runs as. Started as root, a helper gives root up before the engine starts: it
// becomes the user nobody for good, with a fresh private home of its own in /tmp. The home goes
// when the helper ends; one a killed helper left behind goes when the next helper starts.

#include <initializer_list>
#include <string>

namespace qw::browser {

// Closes every descriptor above the standard ones that is not in keep: the engine gets none of the files
// its caller left open.
void CloseAllBut(std::initializer_list<int> keep);

class EngineUser {
 public:
  EngineUser() = default;
  // Removes the private home, if one was made.
  ~EngineUser();
  EngineUser(const EngineUser&) = delete;
  EngineUser& operator=(const EngineUser&) = delete;

  // Nothing to do for a helper that is not root. As root: makes the private home, becomes nobody and makes
  // sure root cannot be taken back. Why not, in the user's words (UTF-8), when it fails; the caller then
  // starts no engine.
  std::string LeaveRoot();

 private:
  std::string home_;
};

}  // namespace qw::browser
