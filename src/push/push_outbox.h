#pragma once
// The way from a stored article to a delivered push, kept in the database so that nothing is lost to a
// crash or a service that is down:
//
//  - push_rounds: a round that pushes writes one row with its first alerting article, in the same unit as
//    that article's insert: where the round's articles start in info, its schemes, and the schemes whose
//    unmarked articles did not alert (those that watched for keywords). From that row, info and the
//    keyword marks, a round a crash ended is read back at the next start; a round that ends hands its
//    alerting articles, kept in memory, to the sender's fold, so an article costs its insert nothing more
//    and the round's end nothing but the handing over;
//  - push_outbox: after a round's end the sender's thread makes its articles one message per enabled
//    channel, in one unit with the removal of the round's row, before it sends anything; then delivers them.
//    A notice (a login that expired) is a message of its own for every channel that is on, written as it
//    turns;
//  - push_health: per channel the last delivery, the last error and the failures in a row.
//
// The tables are made when first needed. Times are milliseconds since the epoch.

#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "push/push_message.h"

namespace qw {

class Connection;

// Messages a channel keeps waiting at most; beyond, the oldest are folded into one.
inline constexpr int kOutboxPerChannel = 1000;

bool EnsurePushTables(Connection& connection);

// Whether any channel is switched on; without one nothing is queued.
bool AnyPushChannelOn(Connection& connection);
// Whether a round pushes, asked as each round starts, in one query while everything is in place: the
// highest round id push_rounds holds (0 for none) when a channel is on and the tables are there (made
// here when one is missing); nothing otherwise.
std::optional<std::int64_t> PushRoundsReady(Connection& connection);

// What a fold makes messages of: every alerting article, and those a 关注词 matched. Each part lists its
// first articles and counts the rest, so that a flood costs a round no more than its count.
struct PushBatch {
  PushMessage all, watched;
  // Notices for every channel, each a message of its own: its caption and its text (GBK as kept, UTF-8 once
  // stored). Only those the database refused as they turned wait here.
  std::vector<std::pair<std::string, std::string>> notices;
  void Add(PushArticle article);
  // Adds one only by its count when neither part has room to list it.
  void Add(std::string_view site, std::string_view title, std::string_view url, std::string_view keyword);
};

// A round that pushes, from its start to its fold.
struct PushRound {
  std::int64_t id = 0;
  std::vector<int> schemes;
  // The schemes whose articles alert only when they match a 关注词: their unmarked ones did not alert.
  std::set<int> watching;
  // Whether its row is on its way to the database: it goes with the first alerting article.
  bool written = false;
  // The alerting articles it stored, as stored (GBK); what the row and info say of them, kept in memory so
  // that the fold reads nothing back.
  PushBatch alerted;
};

// Starts a round over these schemes; it counts as under way until FinishPushRound or LeavePushRound, and a
// fold leaves its row alone meanwhile. Nothing is read or written: latestRound is the highest round id the
// database held as the round began (PushRoundsReady), so that a new round never takes a row left behind.
PushRound BeginPushRound(std::int64_t latestRound, const std::vector<int>& schemes,
                         const std::set<int>& watching);
// The statement that writes the round's row, to follow its first alerting article's insert in one text:
// the round's articles start at that article (statements between must not move last_insert_rowid).
std::string PushRoundStatement(const PushRound& round);
// The statement that writes the round's watching schemes again after they changed in the round.
std::string PushRoundWatchingStatement(const PushRound& round);
// The round has ended: its alerting articles wait in memory for the next fold (the sender's). Its row,
// written with its first alerting article, keeps them for a start after a crash until then. False when it
// stored no alerting article: there is nothing to fold.
bool FinishPushRound(PushRound round);
// The round is over without its end (a stop): its row, if written, is read back by the next fold.
void LeavePushRound(const PushRound& round);
// Whether rounds of this program ended and their articles wait in memory for a fold.
bool PushRoundsWaiting();

// The statement that makes a notice, caption and text GBK, a message of its own for every channel that is
// on, now: to run in one unit with what records that the notice was told (the scheme's health), so that it
// is sent once, whatever ends the program.
std::string NoticeStatement(const std::string& caption, const std::string& text, std::int64_t nowMs);

// A message waiting in the outbox.
struct OutboxEntry {
  std::int64_t id = 0;
  int channel = 0;
  std::int64_t created = 0;
  int attempts = 0;
  std::int64_t nextTry = 0;
  PushMessage message;
};

// Makes the channels' messages, oldest first, of what is waiting: the rows of rounds this program left
// without their end (a stop), the rounds it finished (from memory), and, when othersGone says so, the rows
// no round of this program knows (another run's, which a crash ended; read up to the first article of this
// program's rounds with a row, which that run never stored). othersGone is asked only when there is such a
// row; it must answer whether no other program can have a round under way. All in one unit with the removal
// of the rows; the channels are those on as the unit is written, so a channel deleted meanwhile gets
// nothing. The finished rounds wait for the next fold when the database refused. Only new messages are
// written: whichever program folds, no message waiting is touched. Returns the messages added, -1 when the
// database refused.
int FoldRounds(Connection& connection, std::int64_t nowMs, const std::function<bool()>& othersGone,
               std::string* error = nullptr);

// Folds the oldest messages of articles of each channel beyond perChannel into one, keeping each
// one's age (a notice stays a message of its own). The messages in flight are left alone: what is folded into
// a message is sent with it. Only the program that delivers may do this. Returns the messages folded away,
// -1 when the database refused.
int TrimOutbox(Connection& connection, const std::set<std::int64_t>& inFlight,
               int perChannel = kOutboxPerChannel, std::string* error = nullptr);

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
// Only a part of a folded message was given up: what is left of it, with the age of its oldest part.
bool KeepRest(Connection& connection, std::int64_t id, std::int64_t created, const PushMessage& rest);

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
