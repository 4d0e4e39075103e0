#include "push/push_sender.h"

#include <algorithm>
#include <limits>

#include "log/status_log.h"
#include "push/push_channel.h"
#include "push/push_kinds.h"
#include "push/push_outbox.h"
#include "storage/database.h"
#include "text/encoding.h"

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
  thread_ = std::jthread([this](std::stop_token stop) { Run(stop); });
}

PushSender::~PushSender() {
  thread_.request_stop();
  wake_.notify_all();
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

void PushSender::Run(std::stop_token stop) {
  Connection connection;
  bool folded = false;
  while (!stop.stop_requested()) {
    std::int64_t due = Now() + kLookAgainMs;
    if (connection.IsOpen() || OpenDatabase(connection, options_.database) == OpenResult::Opened) {
      if (HasTable(connection, "push_channels")) {
        KeepDatabasePrivate(connection);
        // What a crash left queued between an article's insert and its round's end goes out now.
        if (!folded) folded = EnsurePushTables(connection) && FoldQueue(connection, Now()) >= 0;
        due = std::min(due, SendDue(connection, stop));
      }
    }
    std::unique_lock lock(mutex_);
    const auto wait = std::chrono::milliseconds(std::max<std::int64_t>(0, due - Now()));
    wake_.wait_for(lock, stop, wait, [this] { return woken_; });
    woken_ = false;
  }
}

std::int64_t PushSender::SendDue(Connection& connection, std::stop_token stop) {
  std::int64_t next = kNever;
  for (const int channelId : ChannelsWaiting(connection)) {
    const std::optional<PushChannel> channel = ReadPushChannel(connection, channelId);
    // A channel switched off keeps its messages until it is switched on again or they grow too old.
    if (!channel || !channel->enabled) continue;
    const std::vector<std::string> secrets = ChannelSecrets(*channel);
    for (const OutboxEntry& entry : WaitingMessages(connection, channelId)) {
      if (stop.stop_requested()) return kNever;
      // A channel's messages go out in order: a later one waits for the one before it.
      if (entry.nextTry > Now()) {
        next = std::min(next, entry.nextTry);
        break;
      }
      std::string error;
      const std::optional<PushRequest> request = BuildPushRequest(*channel, entry.message, Now(), error);
      PushAnswer answer;
      if (request) {
        answer = request->isMail ? SendMail(request->mail, options_.limits, stop)
                                 : PostHttp(request->http, options_.limits, stop);
        if (stop.stop_requested()) return kNever;
      }
      if (request && PushAccepted(channel->kind, answer)) {
        // Marked before anything else: a message the service took is never sent again.
        MarkDelivered(connection, entry.id);
        RecordDelivery(connection, channelId, TimestampText());
        if (options_.healthChanged) options_.healthChanged(channelId);
        continue;
      }
      const std::string said = HideSecrets(request ? Utf8ToGbk(AnswerSummary(answer)) : error, secrets);
      const int attempts = entry.attempts + 1;
      if (Now() - entry.created >= options_.giveUpAfter.count()) {
        const std::string line = Utf8ToGbk("推送失败，已放弃：") + channel->name + " " + said;
        DropMessage(connection, entry.id);
        RecordFailure(connection, channelId, line);
        if (options_.statusLine) options_.statusLine("\r\n" + line);
        if (options_.healthChanged) options_.healthChanged(channelId);
        continue;
      }
      std::chrono::milliseconds delay = options_.delay ? options_.delay(attempts) : RetryDelay(attempts);
      if (answer.retryAfter) delay = std::max<std::chrono::milliseconds>(delay, *answer.retryAfter);
      MarkFailed(connection, entry.id, attempts, Now() + delay.count());
      RecordFailure(connection, channelId, said);
      if (options_.healthChanged) options_.healthChanged(channelId);
      next = std::min(next, Now() + delay.count());
      break;
    }
  }
  return next;
}

}  // namespace qw
