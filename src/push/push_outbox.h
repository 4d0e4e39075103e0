#pragma once
// The way from a stored article to a delivered push, kept in the database so that nothing is lost to a
// crash or a service that is down:
//
//  - push_rounds: a round that pushes writes one row with its first alerting article, in the same unit as
//    that article's insert: where the round's articles start in info, its schemes, and the schemes whose
//    unmarked articles did not alert (those that watched for keywords). From that row, info and the
//    keyword marks, a round a crash ended is read back at the next start; a round that ends keeps its
//    alerting articles in memory, so an article costs its insert nothing more;
//  - push_queue: articles queued one by one, as an earlier version did; what it holds is folded at the start;
//  - push_outbox: at a round's end its articles become one message per enabled channel, in one unit with
//    the removal of the round's row, before anything is sent; the sender delivers them;
//  - push_health: per channel the last delivery, the last error and the failures in a row.
//
// The tables are made when first needed. Times are milliseconds since the epoch.

#include <cstdint>
#include <mutex>
#include <optional>
#include <set>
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

// A round that pushes, from its start to its fold.
struct PushRound {
  std::int64_t id = 0;
  // The smallest article id the round can store.
  std::int64_t first = 0;
  std::vector<int> schemes;
  // The schemes whose articles alert only when they match a 关注词: their unmarked ones did not alert.
  std::set<int> watching;
};

// Starts a round over these schemes; it counts as under way until FoldPushRound or LeavePushRound, and a
// fold leaves its row alone meanwhile. Nothing is written yet. nullopt when the database cannot be read.
std::optional<PushRound> BeginPushRound(Connection& connection, const std::vector<int>& schemes,
                                        const std::set<int>& watching);
// The statement that writes the round's row, to follow its first alerting article's insert in one text.
std::string PushRoundStatement(const PushRound& round);
// The statement that writes the round's watching schemes again after they changed in the round.
std::string PushRoundWatchingStatement(const PushRound& round);
// The round is over without its fold (a stop): its row is folded from the database later.
void LeavePushRound(const PushRound& round);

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

// Ends the round: its alerting articles (as stored, UTF-8) become one message per enabled channel, after a
// message for what rounds no longer under way left behind, in one unit with the removal of their rows.
// The round is no longer under way, whatever the database said. Returns the messages added; -1 when the
// database refused (the rows then stay, and are read back by a later fold).
int FoldPushRound(Connection& connection, const PushRound& round, const std::vector<PushArticle>& alerted,
                  std::int64_t nowMs, std::string* error = nullptr);
// Folds what rounds no longer under way left behind (a crash, a stop) and what the queue holds.
int FoldLeftRounds(Connection& connection, std::int64_t nowMs, std::string* error = nullptr);

// Every waiting message of the channel, oldest first.
std::vector<OutboxEntry> WaitingMessages(Connection& connection, int channel);
// The channel's oldest waiting message; nothing when none waits.
std::optional<OutboxEntry> OldestWaiting(Connection& connection, int channel);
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
