#pragma once
// Whether a round pushes, remembered from round to round: PushRoundsReady is asked again only when another
// connection has committed (the options window's, another program's, the sender's) or the schema changed
// since it was last asked. One per connection the rounds store through, shared by its workers.

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>

namespace qw {

class Connection;

class PushGate {
 public:
  // As PushRoundsReady; a round id handed out since is never handed out again (BeginPushRound).
  std::optional<std::int64_t> Ready(Connection& connection);

 private:
  std::mutex mutex_;
  // The versions at the last answer; empty before the first.
  std::string versions_;
  std::optional<std::int64_t> ready_;
};

}  // namespace qw
