#pragma once
// The sender: a thread of its own that delivers the outbox, channel by channel and in order, on a connection
// of its own so that neither a round nor the window ever waits for a service. A failed message is tried
// again after growing delays (or what a 429 asked for), across restarts, until it is delivered or too old;
// a delivered one leaves the outbox at once. At its start it folds what a crash left queued.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <mutex>
#include <stop_token>
#include <string>
#include <thread>

#include "push/push_transport.h"

namespace qw {

// The wait before attempt number attempts + 1: 30 s, doubling, at most an hour.
std::chrono::milliseconds RetryDelay(int attempts);

struct SenderOptions {
  std::filesystem::path database;
  PushLimits limits{};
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
  // Stops the thread, ending a transfer under way, and joins it.
  ~PushSender();
  PushSender(const PushSender&) = delete;
  PushSender& operator=(const PushSender&) = delete;

  // Something new is in the outbox (or a channel changed): look now. Never blocks.
  void Wake();

 private:
  void Run(std::stop_token stop);
  // Delivers what is due; returns when the next message is due.
  std::int64_t SendDue(class Connection& connection, std::stop_token stop);
  std::int64_t Now() const;

  SenderOptions options_;
  std::mutex mutex_;
  std::condition_variable_any wake_;
  bool woken_ = false;
  std::jthread thread_;
};

}  // namespace qw
