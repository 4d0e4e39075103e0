#include "push/push_sender.h"

#include <unistd.h>

#include <algorithm>
#include <limits>

#include "log/status_log.h"
#include "push/push_channel.h"
#include "push/push_gate.h"
#include "push/push_kinds.h"
#include "push/push_outbox.h"
#include "storage/database.h"
#include "text/encoding.h"
#include "watch/monitor_lock.h"

namespace qw {
namespace {

constexpr std::int64_t kNever = std::numeric_limits<std::int64_t>::max();
// How often the sender looks again when nothing is due: a database it could not open, or an outbox that
// another program changed.
constexpr std::int64_t kLookAgainMs = 60'000;

}  // namespace

std::chrono::milliseconds RetryDelay(int attempts) {
  using namespace std::chrono;
  const int doublings = std::clamp(attempts - 1, 0, 7);
  return std::min<milliseconds>(seconds(30) * (1 << doublings), hours(1));
}

PushSender::PushSender(SenderOptions options) : options_(std::move(options)) {
  const int threads = std::max(1, options_.threads);
  for (int t = 0; t < threads; ++t) threads_.emplace_back([this] { Deliver(stop_.get_token()); });
  threads_.emplace_back([this] { Run(stop_.get_token()); });
}

PushSender::~PushSender() {
  stop_.request_stop();
  wake_.notify_all();
  waiting_.notify_all();
  for (std::thread& thread : threads_) thread.join();
}

void PushSender::Wake() {
  {
    std::lock_guard lock(mutex_);
    woken_ = true;
  }
  wake_.notify_all();
}

std::int64_t PushSender::Now() const {
  if (options_.nowMs) return options_.nowMs();
  using namespace std::chrono;
  return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

void PushSender::Deliver(std::stop_token stop) {
  while (!stop.stop_requested()) {
    std::optional<Job> job;
    {
      std::unique_lock lock(mutex_);
      waiting_.wait(lock, stop, [this] { return !jobs_.empty(); });
      if (stop.stop_requested()) return;
      job = std::move(jobs_.front());
      jobs_.pop_front();
    }
    const PushAnswer answer = job->request.isMail ? SendMail(job->request.mail, options_.limits, stop)
                                                  : PostHttp(job->request.http, options_.limits, stop);
    if (stop.stop_requested()) return;
    {
      std::lock_guard lock(mutex_);
      done_.push_back({std::move(*job), answer});
      woken_ = true;
    }
    wake_.notify_all();
  }
}

void PushSender::Run(std::stop_token stop) {
  Connection connection;
  while (!stop.stop_requested()) {
    std::int64_t due = Now() + kLookAgainMs;
    if (connection.IsOpen() || OpenDatabase(connection, options_.database) == OpenResult::Opened) {
      TellChannelChanges(connection);
      if (HasTable(connection, "push_channels")) {
        KeepDatabasePrivate(connection);
        // The rounds' articles become messages before anything is sent.
        if (EnsurePushTables(connection)) Fold(connection);
        std::vector<Done> done;
        {
          std::lock_guard lock(mutex_);
          done.swap(done_);
        }
        for (const Done& d : done) {
          Settle(connection, d.job.entry, d.job.channel, &d.answer, {});
          inFlight_.erase(d.job.channel.id);
        }
        due = std::min(due, Dispatch(connection, stop));
      }
    }
    std::unique_lock lock(mutex_);
    const auto wait = std::chrono::milliseconds(std::max<std::int64_t>(0, due - Now()));
    wake_.wait_for(lock, stop, wait, [this] { return woken_; });
    woken_ = false;
  }
}

void PushSender::TellChannelChanges(Connection& connection) {
  // Another program's options window switches channels on and off unseen by this program's rounds.
  const bool on = AnyPushChannelOn(connection);
  if (channelsOn_ != on) PushGate::ChannelsChanged();
  channelsOn_ = on;
}

void PushSender::Fold(Connection& connection) {
  // Rows no round of this program knows are another run's: one a crash ended, read back now, or one of
  // another program's round under way, left to that program. Only the monitor lock tells them apart: it is
  // held for the reading, unless this program holds it already.
  MonitorLock held;
  const auto othersGone = [&] {
    MonitorLockAttempt attempt = TryMonitorLock(options_.database, kPushFrontEnd);
    if (attempt.lock.Held()) held = std::move(attempt.lock);
    if (attempt.holder) return attempt.holder->pid == ::getpid();
    // A directory without a lock file keeps every program's monitoring going without one.
    return true;
  };
  std::string error;
  const int added = FoldRounds(connection, Now(), othersGone, &error);
  if (added < 0 && !foldFailed_ && options_.statusLine)
    options_.statusLine("\r\n" + Utf8ToGbk("推送消息未能写入数据库，下轮再试：") + error);
  foldFailed_ = added < 0;
}

std::int64_t PushSender::Dispatch(Connection& connection, std::stop_token stop) {
  std::int64_t next = kNever;
  for (const int channelId : ChannelsWaiting(connection)) {
    if (stop.stop_requested()) return kNever;
    // A channel's next message waits for the one before it.
    if (inFlight_.contains(channelId)) continue;
    const std::optional<PushChannel> channel = ReadPushChannel(connection, channelId);
    // A channel switched off keeps its messages until it is switched on again or they grow too old.
    if (!channel || !channel->enabled) continue;
    // A message that cannot be made (a field missing) is settled at once, and the next one looked at.
    for (;;) {
      const std::optional<OutboxEntry> entry = OldestWaiting(connection, channelId);
      if (!entry) break;
      if (entry->nextTry > Now()) {
        next = std::min(next, entry->nextTry);
        break;
      }
      std::string error;
      std::optional<PushRequest> request = BuildPushRequest(*channel, entry->message, Now(), error);
      if (request) {
        {
          std::lock_guard lock(mutex_);
          jobs_.push_back({*entry, *channel, std::move(*request)});
        }
        inFlight_.insert(channelId);
        waiting_.notify_one();
        break;
      }
      Settle(connection, *entry, *channel, nullptr, error);
      const std::optional<OutboxEntry> after = OldestWaiting(connection, channelId);
      // Tried again later, or could not be recorded: the channel waits.
      if (after && after->id == entry->id) {
        next = std::min(next, after->nextTry);
        break;
      }
    }
  }
  return next;
}

void PushSender::Settle(Connection& connection, const OutboxEntry& entry, const PushChannel& channel,
                        const PushAnswer* answer, const std::string& error) {
  const int channelId = channel.id;
  if (answer != nullptr && PushAccepted(channel.kind, *answer)) {
    // Marked before anything else: a message the service took is never sent again.
    MarkDelivered(connection, entry.id);
    RecordDelivery(connection, channelId, TimestampText());
    if (options_.healthChanged) options_.healthChanged(channelId);
    return;
  }
  const std::string said =
      HideSecrets(answer != nullptr ? Utf8ToGbk(AnswerSummary(*answer)) : error, ChannelSecrets(channel));
  const int attempts = entry.attempts + 1;
  if (Now() - entry.created >= options_.giveUpAfter.count()) {
    const std::string line = Utf8ToGbk("推送失败，已放弃：") + channel.name + " " + said;
    DropMessage(connection, entry.id);
    RecordFailure(connection, channelId, line);
    if (options_.statusLine) options_.statusLine("\r\n" + line);
    if (options_.healthChanged) options_.healthChanged(channelId);
    return;
  }
  std::chrono::milliseconds delay = options_.delay ? options_.delay(attempts) : RetryDelay(attempts);
  if (answer != nullptr && answer->retryAfter)
    delay = std::max<std::chrono::milliseconds>(delay, *answer->retryAfter);
  MarkFailed(connection, entry.id, attempts, Now() + delay.count());
  RecordFailure(connection, channelId, said);
  if (options_.healthChanged) options_.healthChanged(channelId);
}

}  // namespace qw
