#include "push/push_gate.h"

#include <atomic>

#include "push/push_outbox.h"

namespace qw {
namespace {

std::atomic<std::uint64_t> channelChanges{0};

}  // namespace

std::optional<std::int64_t> PushGate::Ready(Connection& connection) {
  std::lock_guard lock(mutex_);
  // Read before the database, so that a change told during the query is asked again next time.
  const std::uint64_t changes = channelChanges.load();
  if (changes_ == changes) return ready_;
  ready_ = PushRoundsReady(connection);
  changes_ = changes;
  return ready_;
}

void PushGate::Forget() {
  std::lock_guard lock(mutex_);
  changes_.reset();
}

void PushGate::ChannelsChanged() { ++channelChanges; }

}  // namespace qw
