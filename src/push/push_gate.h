#pragma once
// Whether a round pushes, remembered from round to round: PushRoundsReady is asked again only after the
// channels changed (ChannelsChanged: saved or deleted in this program, or seen changed by its push sender,
// which looks after each round that pushes and at least once a minute) or the round's row could not be
// written (Forget). One per connection the rounds store through, shared by its workers.

#include <cstdint>
#include <mutex>
#include <optional>

namespace qw {

class Connection;

class PushGate {
 public:
  // As PushRoundsReady; a round id handed out since is never handed out again (BeginPushRound), and while a
  // program monitors no other one writes rounds, so the highest id need not be asked again.
  std::optional<std::int64_t> Ready(Connection& connection);
  // The next round asks the database again.
  void Forget();

  // Every gate of the program asks again at its next round.
  static void ChannelsChanged();

 private:
  std::mutex mutex_;
  // The program's channel changes at the last answer; none before the first.
  std::optional<std::uint64_t> changes_;
  std::optional<std::int64_t> ready_;
};

}  // namespace qw
