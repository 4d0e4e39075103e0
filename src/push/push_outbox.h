#pragma once
// The way from a stored article to a delivered push, kept in the database so that nothing is lost to a
// crash or a service that is down:
//
//  - push_queue: an article that alerts is queued by a statement that runs with its insert, so the two are
//    stored together or not at all;
//  - push_outbox: at a round's end the queued articles become one message per enabled channel, in one unit
//    with their removal from the queue, before anything is sent; the sender delivers them;
//  - push_health: per channel the last delivery, the last error and the failures in a row.
//
// The tables are made when first needed. Times are milliseconds since the epoch.

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "push/push_message.h"

namespace qw {

class Connection;

// Messages a channel keeps waiting at most; beyond, the oldest are folded into one.
inline constexpr int kOutboxPerChannel = 1000;

bool EnsurePushTables(Connection& connection);

// Whether any channel is switched on; without one nothing is queued.
bool AnyPushChannelOn(Connection& connection);

// The statement that queues the article just inserted into info on the same connection, to follow its
// insert in one text (after any statement that records beside it, which must not move last_insert_rowid).
// keyword is the 关注词 that matched (GBK), "" for none.
std::string QueueArticleStatement(const std::string& keyword);

// A message waiting in the outbox.
struct OutboxEntry {
  std::int64_t id = 0;
  int channel = 0;
  std::int64_t created = 0;
  int attempts = 0;
  std::int64_t nextTry = 0;
  PushMessage message;
};

// Turns the queued articles into one message per enabled channel (only watched ones for a channel that
// says so), in one unit with their removal from the queue, and folds the oldest messages of a channel
// beyond kOutboxPerChannel into one. Returns the messages it added; -1 when the database refused (the queue
// then stays as it was). Callers on several threads are serialized.
int FoldQueue(Connection& connection, std::int64_t nowMs, std::string* error = nullptr);

// Every waiting message of the channel, oldest first.
std::vector<OutboxEntry> WaitingMessages(Connection& connection, int channel);
// The channels with waiting messages.
std::vector<int> ChannelsWaiting(Connection& connection);

// A delivered message leaves the outbox at once; true when its removal was stored.
bool MarkDelivered(Connection& connection, std::int64_t id);
// A failed attempt: the next one is due at nextTry.
bool MarkFailed(Connection& connection, std::int64_t id, int attempts, std::int64_t nextTry);
// A message given up on leaves the outbox.
bool DropMessage(Connection& connection, std::int64_t id);

// What the channel list shows of a channel; texts GBK.
struct ChannelHealth {
  std::string lastDelivery;  // time text; "" when never
  std::string lastError;     // "" after a delivery
  int failures = 0;          // in a row
  int waiting = 0;           // messages in the outbox
};
ChannelHealth ReadChannelHealth(Connection& connection, int channel);
bool RecordDelivery(Connection& connection, int channel, const std::string& time);
bool RecordFailure(Connection& connection, int channel, const std::string& error);

}  // namespace qw
