#include "push/push_sender.h"

#include <unistd.h>

#include <algorithm>
#include <limits>
#include <set>

#include "log/status_log.h"
#include "push/push_gate.h"
#include "storage/database.h"
#include "text/encoding.h"
#include "text/gbk_text.h"
#include "watch/monitor_lock.h"

namespace qw {
namespace {

using namespace std::chrono_literals;

constexpr std::int64_t kNever = std::numeric_limits<std::int64_t>::max();
// How often the sender looks again when nothing is due: a database it could not open, or an outbox that
// another program changed unseen.
constexpr std::int64_t kLookAgainMs = 60'000;
// How often it asks whether another program wrote (the sender that delivers) or the push lock came free
// (one that does not).
constexpr std::chrono::milliseconds kPollEvery = 1s;
// A retry time read from the database lies this far ahead at most, so that a clock stepped back holds no
// message for longer; as far as any delay this sender sets.
constexpr std::int64_t kLatestRetryMs = 3'600'000;

std::string G(const char* utf8) { return Utf8ToGbk(utf8); }

}  // namespace

std::chrono::milliseconds RetryDelay(int attempts) {
  const int doublings = std::clamp(attempts - 1, 0, 7);
  return std::min<std::chrono::milliseconds>(30s * (1 << doublings), 1h);
}

PushSender::PushSender(SenderOptions options) : options_(std::move(options)) {
  const int threads = std::max(1, options_.threads);
  for (int t = 0; t < threads; ++t) delivering_.emplace_back([this] { Deliver(); });
  outbox_ = std::thread([this] { Run(); });
}

PushSender::~PushSender() { Stop(); }

void PushSender::Stop() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  if (outbox_.joinable()) outbox_.join();
  {
    std::lock_guard lock(mutex_);
    exit_ = true;
  }
  waiting_.notify_all();
  for (std::thread& thread : delivering_) {
    if (thread.joinable()) thread.join();
  }
}

void PushSender::Wake() {
  {
    std::lock_guard lock(mutex_);
    woken_ = true;
  }
  wake_.notify_all();
}

std::uint64_t PushSender::AskToSettle() {
  std::uint64_t ticket = 0;
  {
    std::lock_guard lock(mutex_);
    ticket = looksStarted_ + 1;
    woken_ = true;
  }
  wake_.notify_all();
  return ticket;
}

bool PushSender::WaitSettled(std::uint64_t ticket, std::chrono::milliseconds timeout) {
  std::unique_lock lock(mutex_);
  return settled_.wait_for(lock, timeout, [&] { return looksDone_ >= ticket && idle_; });
}

bool PushSender::Delivers() const { return delivers_.load(); }

std::int64_t PushSender::Now() const {
  if (options_.nowMs) return options_.nowMs();
  using namespace std::chrono;
  return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

void PushSender::Deliver() {
  for (;;) {
    std::optional<Job> job;
    {
      std::unique_lock lock(mutex_);
      waiting_.wait(lock, [this] { return !jobs_.empty() || exit_; });
      if (jobs_.empty()) return;
      job = std::move(jobs_.front());
      jobs_.pop_front();
    }
    PushAnswer answer = Send(job->request, options_.limits, cut_.get_token());
    // What a cut transfer came to is recorded too: it counts as an attempt.
    const bool cut = cut_.stop_requested() && !answer.answered;
    {
      std::lock_guard lock(mutex_);
      done_.push_back({std::move(*job), std::move(answer), cut});
      woken_ = true;
    }
    wake_.notify_all();
  }
}

void PushSender::Run() {
  Connection connection;
  for (;;) {
    {
      std::lock_guard lock(mutex_);
      if (stopping_) break;
      ++looksStarted_;
      woken_ = false;
    }
    bool idle = true;
    const std::int64_t due = Look(connection, idle);
    {
      std::lock_guard lock(mutex_);
      looksDone_ = looksStarted_;
      idle_ = idle;
    }
    settled_.notify_all();
    WaitForLook(connection, due);
  }
  Finish(connection);
}

std::int64_t PushSender::Look(Connection& connection, bool& idle) {
  std::int64_t due = Now() + kLookAgainMs;
  if (!connection.IsOpen() && OpenDatabase(connection, options_.database) != OpenResult::Opened) return due;
  // Asked before anything is read: a write from now on is seen at the next poll.
  const ResultTable version = Query(connection, "pragma data_version");
  dataVersion_ = version.Cell(0, 0);
  TellChannelChanges(connection);
  // A database that never had a channel gets no lock file either.
  pushes_ = HasTable(connection, "push_channels");
  if (!pushes_) return due;
  KeepDatabasePrivate(connection);
  // The rounds' articles become messages before anything is sent.
  if (EnsurePushTables(connection)) Fold(connection);
  idle = !foldFailed_ && !PushRoundsWaiting();
  if (!lock_.Held()) lock_ = PushLock::Try(options_.database);
  delivers_ = lock_.Held() || lock_.Unavailable();
  if (!delivers_) return due;
  SettleDone(connection);
  WriteUnwritten(connection);
  std::set<std::int64_t> inFlight;
  for (const auto& [channel, id] : inFlight_) inFlight.insert(id);
  TrimOutbox(connection, inFlight, options_.outboxLimit);
  const Due next = Dispatch(connection);
  idle = idle && inFlight_.empty() && !next.paced;
  return std::min(due, next.next);
}

void PushSender::WaitForLook(Connection& connection, std::int64_t due) {
  for (;;) {
    {
      std::unique_lock lock(mutex_);
      const std::int64_t left = std::max<std::int64_t>(0, due - Now());
      const auto wait = std::min<std::chrono::milliseconds>(std::chrono::milliseconds(left), kPollEvery);
      if (wake_.wait_for(lock, wait, [this] { return woken_ || stopping_; })) return;
    }
    if (Now() >= due) return;
    if (!connection.IsOpen()) continue;
    // Between looks only a cheap question: did another program write (for the sender that delivers), or is
    // the lock free now (for one that does not)?
    if (delivers_) {
      if (Query(connection, "pragma data_version").Cell(0, 0) != dataVersion_) return;
    } else if (pushes_) {
      lock_ = PushLock::Try(options_.database);
      if (lock_.Held()) return;
    }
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
    options_.statusLine("\r\n" + G("推送消息未能写入数据库，下轮再试：") + error);
  foldFailed_ = added < 0;
}

void PushSender::SettleDone(Connection& connection) {
  std::vector<Done> done;
  {
    std::lock_guard lock(mutex_);
    done.swap(done_);
  }
  for (const Done& d : done) {
    Settle(connection, d.job.entry, d.job.channel, &d.answer, {}, d.cut);
    inFlight_.erase(d.job.channel.id);
  }
}

void PushSender::WriteUnwritten(Connection& connection) {
  for (auto it = unwritten_.begin(); it != unwritten_.end();) {
    const bool written = it->second.remove
                             ? MarkDelivered(connection, it->first)
                             : MarkFailed(connection, it->first, it->second.attempts, it->second.nextTry);
    it = written ? unwritten_.erase(it) : std::next(it);
  }
}

PushSender::Due PushSender::Dispatch(Connection& connection) {
  Due due{kNever};
  for (const int channelId : ChannelsWaiting(connection)) {
    // A channel's next message waits for the one before it.
    if (inFlight_.contains(channelId)) continue;
    const std::optional<PushChannel> channel = ReadPushChannel(connection, channelId);
    if (!channel) {
      // Messages of a channel that is gone (it was deleted while they were made) go too.
      ExecuteAtomically(connection, "delete from push_outbox where channel=" + std::to_string(channelId));
      continue;
    }
    if (!channel->enabled) {
      GiveUpOld(connection, *channel);
      continue;
    }
    // A message that cannot be made (a field missing) is settled at once, and the next one looked at.
    for (;;) {
      std::optional<OutboxEntry> entry = OldestWaiting(connection, channelId);
      if (!entry) break;
      if (const auto found = unwritten_.find(entry->id); found != unwritten_.end()) {
        // Delivered or given up, and its removal not yet written: never handed out again, and the
        // channel's next one waits for that removal, so that order holds.
        if (found->second.remove) break;
        entry->attempts = found->second.attempts;
        entry->nextTry = found->second.nextTry;
      }
      std::int64_t nextTry = entry->nextTry;
      if (nextTry > Now() + kLatestRetryMs) {
        nextTry = Now() + kLatestRetryMs;
        if (!MarkFailed(connection, entry->id, entry->attempts, nextTry))
          unwritten_[entry->id] = {false, entry->attempts, nextTry};
      }
      if (nextTry > Now()) {
        due.next = std::min(due.next, nextTry);
        break;
      }
      const PushKind* kind = FindPushKind(channel->kind);
      const auto sent = lastSent_.find(channelId);
      if (kind != nullptr && sent != lastSent_.end() && sent->second + kind->pace.count() > Now()) {
        due.next = std::min(due.next, sent->second + kind->pace.count());
        due.paced = true;
        break;
      }
      std::string error;
      std::optional<PushRequest> request = BuildPushRequest(*channel, entry->message, Now(), error);
      if (request) {
        {
          std::lock_guard lock(mutex_);
          jobs_.push_back({*entry, *channel, std::move(*request)});
        }
        inFlight_[channelId] = entry->id;
        lastSent_[channelId] = Now();
        waiting_.notify_one();
        break;
      }
      Settle(connection, *entry, *channel, nullptr, error, false);
      const std::optional<OutboxEntry> after = OldestWaiting(connection, channelId);
      // Tried again later, or could not be recorded: the channel waits.
      if (after && after->id == entry->id) {
        const auto failed = unwritten_.find(after->id);
        due.next = std::min(due.next, failed != unwritten_.end() ? failed->second.nextTry : after->nextTry);
        break;
      }
    }
  }
  return due;
}

void PushSender::GiveUpOld(Connection& connection, const PushChannel& channel) {
  const std::int64_t cutOff = Now() - options_.giveUpAfter.count();
  const ResultTable old =
      Query(connection, "select count(*) from push_outbox where channel=" + std::to_string(channel.id) +
                            " and created<=" + std::to_string(cutOff));
  if (ToInteger(old.Cell(0, 0)) == 0) return;
  int messages = 0;
  for (const OutboxEntry& entry : WaitingMessages(connection, channel.id)) {
    const PartsGivenUp given = GiveUpParts(entry.message, entry.created, cutOff);
    if (given.rest && given.articles == 0) continue;
    const bool written = given.rest ? KeepRest(connection, entry.id, given.restCreated, *given.rest)
                                    : DropMessage(connection, entry.id);
    if (written) ++messages;
  }
  if (messages == 0) return;
  const std::string line = G("推送失败，已放弃：") + channel.name + G(" 停用期间有 ") +
                           std::to_string(messages) + G(" 条消息超过 ") +
                           std::to_string(options_.giveUpAfter.count() / 3'600'000) + G(" 小时未能发送");
  RecordFailure(connection, channel.id, line);
  Tell(line, channel.id);
}

void PushSender::Tell(const std::string& line, int channel) {
  if (options_.statusLine) options_.statusLine("\r\n" + line);
  if (options_.healthChanged) options_.healthChanged(channel);
}

void PushSender::GiveUp(Connection& connection, const OutboxEntry& entry, const PushChannel& channel,
                        const std::string& said) {
  const std::string line = G("推送失败，已放弃：") + channel.name + " " + said;
  if (!DropMessage(connection, entry.id)) unwritten_[entry.id] = {true};
  RecordFailure(connection, channel.id, line);
  Tell(line, channel.id);
}

void PushSender::Settle(Connection& connection, const OutboxEntry& entry, const PushChannel& channel,
                        const PushAnswer* answer, const std::string& error, bool cut) {
  const int channelId = channel.id;
  const PushVerdict verdict =
      cut || answer == nullptr ? PushVerdict::kRetry : JudgeAnswer(channel.kind, *answer);
  if (verdict == PushVerdict::kDelivered) {
    // Remembered before anything else: a message the service took is never handed out again, even while
    // the database refuses its removal.
    if (!MarkDelivered(connection, entry.id)) unwritten_[entry.id] = {true};
    RecordDelivery(connection, channelId, TimestampText());
    if (options_.healthChanged) options_.healthChanged(channelId);
    return;
  }
  const std::vector<std::string> secrets = ChannelSecrets(channel);
  const std::string said = cut                 ? G("程序结束，推送在服务回答前被中断")
                           : answer != nullptr ? AnswerSummary(*answer, secrets)
                                               : HideSecrets(error, secrets);
  if (verdict == PushVerdict::kFinal) {
    GiveUp(connection, entry, channel, said);
    return;
  }
  // Too old: each part of a folded message at its own age.
  const PartsGivenUp given = GiveUpParts(entry.message, entry.created, Now() - options_.giveUpAfter.count());
  if (!given.rest) {
    GiveUp(connection, entry, channel, said);
    return;
  }
  std::string told = said;
  if (given.articles > 0 && KeepRest(connection, entry.id, given.restCreated, *given.rest)) {
    told = G("推送失败，已放弃：") + channel.name + G("（其中 ") + std::to_string(given.articles) +
           G(" 篇）") + " " + said;
    if (options_.statusLine) options_.statusLine("\r\n" + told);
  }
  const int attempts = entry.attempts + 1;
  std::chrono::milliseconds delay = options_.delay ? options_.delay(attempts) : RetryDelay(attempts);
  if (answer != nullptr && answer->retryAfter)
    delay = std::max<std::chrono::milliseconds>(delay,
                                                std::min<std::chrono::milliseconds>(*answer->retryAfter, 1h));
  const std::int64_t nextTry = Now() + delay.count();
  if (!MarkFailed(connection, entry.id, attempts, nextTry)) unwritten_[entry.id] = {false, attempts, nextTry};
  RecordFailure(connection, channelId, told);
  if (options_.healthChanged) options_.healthChanged(channelId);
}

void PushSender::Finish(Connection& connection) {
  // Nothing more is handed out; what is under way has the grace to finish.
  {
    std::lock_guard lock(mutex_);
    for (const Job& job : jobs_) inFlight_.erase(job.channel.id);
    jobs_.clear();
  }
  const auto deadline = std::chrono::steady_clock::now() + options_.stopGrace;
  const auto settleUntil = [&](std::chrono::steady_clock::time_point until) {
    while (!inFlight_.empty()) {
      {
        std::unique_lock lock(mutex_);
        wake_.wait_until(lock, until, [this] { return !done_.empty(); });
      }
      if (connection.IsOpen()) {
        SettleDone(connection);
      } else {
        std::lock_guard lock(mutex_);
        for (const Done& d : done_) inFlight_.erase(d.job.channel.id);
        done_.clear();
      }
      if (std::chrono::steady_clock::now() >= until) return;
    }
  };
  settleUntil(deadline);
  if (!inFlight_.empty()) {
    // A transfer cut off ends at libcurl's next progress call, within a second.
    cut_.request_stop();
    settleUntil(std::chrono::steady_clock::now() + 10s);
  }
  if (connection.IsOpen()) WriteUnwritten(connection);
  lock_.Release();
}

}  // namespace qw
