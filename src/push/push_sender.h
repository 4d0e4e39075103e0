#pragma once
// The sender: a thread of its own reads and writes the outbox on a connection of its own, and hands each
// channel's next due message to a few delivering threads, so that neither a round nor the window ever waits
// for a service and a service that hangs holds up only its own channel. A channel has one message in
// flight at most, so its messages arrive in order. A failed message is tried again after growing delays
// (or what a 429 asked for), across restarts, until it is delivered, refused for good or too old; a
// delivered one leaves the outbox at once and is never handed out again. Each time it looks it first makes
// the messages of the rounds that ended, and of what a crash left behind.
//
// Of the senders on one database (the window's and qw-watch's) only the one holding the push lock delivers
// (push_lock.h); another makes its program's messages and stays idle until the lock is free. The one that
// delivers looks again as soon as another program's messages are written.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <thread>
#include <vector>

#include "push/push_channel.h"
#include "push/push_kinds.h"
#include "push/push_lock.h"
#include "push/push_outbox.h"
#include "push/push_transport.h"

namespace qw {

// The wait before attempt number attempts + 1: 30 s, doubling, at most an hour.
std::chrono::milliseconds RetryDelay(int attempts);

// How long a stop lets a transfer under way finish before it is cut off.
inline constexpr std::chrono::milliseconds kPushStopGrace{3000};

struct SenderOptions {
  std::filesystem::path database;
  PushLimits limits{};
  // Transfers under way at once, each for another channel.
  int threads = 4;
  // A message this old when an attempt fails is given up; the parts of a folded message each at their own
  // age.
  std::chrono::milliseconds giveUpAfter = std::chrono::hours(24);
  std::chrono::milliseconds stopGrace = kPushStopGrace;
  // Messages a channel keeps waiting at most (tests make it small).
  int outboxLimit = kOutboxPerChannel;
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
  // Stop().
  ~PushSender();
  PushSender(const PushSender&) = delete;
  PushSender& operator=(const PushSender&) = delete;

  // Something new is in the outbox (or a channel changed): look now. Never blocks.
  void Wake();

  // Hands out nothing more, gives the transfers under way stopGrace to finish and then cuts them off (each
  // counts as an attempt, so a message is not sent anew at every start), records what came of them, and
  // ends the threads. The push lock goes with them.
  void Stop();

  // Asks the sender to make the messages of the rounds that ended and to try every message that is due;
  // the ticket to wait for.
  std::uint64_t AskToSettle();
  // Waits at most timeout until the sender has looked since the ticket and has nothing to do now: the
  // rounds' messages are made, and, when it delivers, no message is due or in flight (one that failed waits
  // for its next try). True when so.
  bool WaitSettled(std::uint64_t ticket, std::chrono::milliseconds timeout);

  // Whether this sender delivers (it holds the push lock, or none can be had).
  bool Delivers() const;

 private:
  struct Job {
    OutboxEntry entry;
    PushChannel channel;
    PushRequest request;
  };
  struct Done {
    Job job;
    PushAnswer answer;
    // The transfer was cut off by a stop.
    bool cut = false;
  };
  // What the database has not yet taken of a message's settling: it is done from memory meanwhile and
  // written again at every look.
  struct Unwritten {
    bool remove = false;  // delivered or given up; otherwise failed, next due at nextTry
    int attempts = 0;
    std::int64_t nextTry = 0;
  };
  // What Dispatch found: when to look again, and whether a message due waits only for its service's pace.
  struct Due {
    std::int64_t next;
    bool paced = false;
  };

  void Run();
  void Deliver();
  // One look: the rounds' messages made, and, for the sender that delivers, the answers settled and the due
  // messages handed out. Returns when to look again; idle tells whether there is nothing to do now.
  std::int64_t Look(Connection& connection, bool& idle);
  // Waits until the next look is due: due passed, a wake, a stop, or (every second) another program's
  // write or a push lock that came free.
  void WaitForLook(Connection& connection, std::int64_t due);
  // Tells the rounds when a channel was switched on or off where they cannot see it.
  void TellChannelChanges(Connection& connection);
  // Makes the messages of what the rounds left (their ends, a crash) before anything is sent.
  void Fold(Connection& connection);
  void SettleDone(Connection& connection);
  void WriteUnwritten(Connection& connection);
  Due Dispatch(Connection& connection);
  // Gives up the messages of a switched-off channel that have grown too old.
  void GiveUpOld(Connection& connection, const PushChannel& channel);
  // Records what came of a message: delivered, tried again later or given up.
  void Settle(Connection& connection, const OutboxEntry& entry, const PushChannel& channel,
              const PushAnswer* answer, const std::string& error, bool cut);
  void GiveUp(Connection& connection, const OutboxEntry& entry, const PushChannel& channel,
              const std::string& said);
  void Tell(const std::string& line, int channel);
  // The end of Run: the grace, the cut, the last records.
  void Finish(Connection& connection);
  std::int64_t Now() const;

  SenderOptions options_;
  std::mutex mutex_;
  std::condition_variable wake_;     // the outbox's thread
  std::condition_variable waiting_;  // the delivering threads
  std::condition_variable settled_;  // WaitSettled
  bool woken_ = false;
  bool stopping_ = false;
  bool exit_ = false;
  std::deque<Job> jobs_;
  std::vector<Done> done_;
  std::uint64_t looksStarted_ = 0;
  std::uint64_t looksDone_ = 0;
  bool idle_ = false;
  std::atomic<bool> delivers_{false};
  // Cuts the transfers under way off at the end of a stop's grace.
  std::stop_source cut_;
  // The outbox thread's own: the message each channel has in flight, what the database has not taken yet,
  // when each channel last sent, whether the last fold was refused (told once until one succeeds), and
  // whether a channel was on at the last look (nothing before the first).
  std::map<int, std::int64_t> inFlight_;
  std::map<std::int64_t, Unwritten> unwritten_;
  std::map<int, std::int64_t> lastSent_;
  bool foldFailed_ = false;
  std::optional<bool> channelsOn_;
  PushLock lock_;
  // Whether the database has channels at all, as the last look found.
  bool pushes_ = false;
  // Another program's last write, as the database's data version told it.
  std::string dataVersion_;
  std::vector<std::thread> delivering_;
  std::thread outbox_;
};

}  // namespace qw
