#pragma once
// The sender: a thread of its own reads and writes the outbox on a connection of its own, and hands each
// channel's next due message to a few delivering threads, so that neither a round nor the window ever waits
// for a service and a service that hangs holds up only its own channel. A channel has one message in
// flight at most, so its messages arrive in order. A failed message is tried again after growing delays
// (or what a 429 asked for), across restarts, until it is delivered or too old; a delivered one leaves the
// outbox at once. Each time it looks it first makes the messages of the rounds that ended, and of what a
// crash left behind.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <set>
#include <stop_token>
#include <string>
#include <thread>
#include <vector>

#include "push/push_channel.h"
#include "push/push_kinds.h"
#include "push/push_outbox.h"
#include "push/push_transport.h"

namespace qw {

// The wait before attempt number attempts + 1: 30 s, doubling, at most an hour.
std::chrono::milliseconds RetryDelay(int attempts);

struct SenderOptions {
  std::filesystem::path database;
  PushLimits limits{};
  // Transfers under way at once, each for another channel.
  int threads = 4;
  // A message this old when an attempt fails is given up.
  std::chrono::milliseconds giveUpAfter = std::chrono::hours(24);
  // Tests replace the clock and the delays.
  std::function<std::int64_t()> nowMs{};
  std::function<std::chrono::milliseconds(int attempts)> delay{};
  // A line for the status box (GBK), from the sender's thread.
  std::function<void(const std::string& line)> statusLine{};
  // After a channel's health changed, from the sender's thread.
  std::function<void(int channel)> healthChanged{};
};

class PushSender {
 public:
  explicit PushSender(SenderOptions options);
  // Stops the threads, ending the transfers under way, and joins them.
  ~PushSender();
  PushSender(const PushSender&) = delete;
  PushSender& operator=(const PushSender&) = delete;

  // Something new is in the outbox (or a channel changed): look now. Never blocks.
  void Wake();

 private:
  struct Job {
    OutboxEntry entry;
    PushChannel channel;
    PushRequest request;
  };
  struct Done {
    Job job;
    PushAnswer answer;
  };

  void Run(std::stop_token stop);
  void Deliver(std::stop_token stop);
  // Tells the rounds when a channel was switched on or off where they cannot see it.
  void TellChannelChanges(Connection& connection);
  // Makes the messages of what the rounds left (their ends, a crash) before anything is sent.
  void Fold(Connection& connection);
  // Hands each channel's next due message to the delivering threads; returns when the next one is due.
  std::int64_t Dispatch(Connection& connection, std::stop_token stop);
  // Records what the service said to a message: delivered, tried again later or given up.
  void Settle(Connection& connection, const OutboxEntry& entry, const PushChannel& channel,
              const PushAnswer* answer, const std::string& error);
  std::int64_t Now() const;

  SenderOptions options_;
  std::stop_source stop_;
  std::mutex mutex_;
  std::condition_variable_any wake_;     // the outbox's thread
  std::condition_variable_any waiting_;  // the delivering threads
  bool woken_ = false;
  std::deque<Job> jobs_;
  std::vector<Done> done_;
  // Channels with a message handed out and not yet settled; the outbox's thread alone uses it.
  std::set<int> inFlight_;
  // The last fold was refused; told once until one succeeds.
  bool foldFailed_ = false;
  // Whether a channel was on at the last look; nothing before the first.
  std::optional<bool> channelsOn_;
  std::vector<std::thread> threads_;
};

}  // namespace qw
