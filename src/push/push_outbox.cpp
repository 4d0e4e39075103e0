#include "push/push_outbox.h"

#include <algorithm>
#include <limits>
#include <map>

#include "push/push_channel.h"
#include "storage/database.h"
#include "storage/sql_literal.h"
#include "text/encoding.h"
#include "text/gbk_text.h"

namespace qw {
namespace {

std::int64_t ToInt64(const std::string& text) {
  try {
    return text.empty() ? 0 : std::stoll(text);
  } catch (...) {
    return 0;
  }
}

std::string Int(std::int64_t value) { return std::to_string(value); }

std::vector<OutboxEntry> EntriesOf(const ResultTable& table) {
  std::vector<OutboxEntry> entries;
  for (int r = 0; r < table.RowCount(); ++r) {
    OutboxEntry entry;
    entry.id = ToInt64(table.Cell(r, 0));
    entry.channel = ToInteger(table.Cell(r, 1));
    entry.created = ToInt64(table.Cell(r, 2));
    entry.attempts = ToInteger(table.Cell(r, 3));
    entry.nextTry = ToInt64(table.Cell(r, 4));
    // A row that is no message still counts as one article, so that it is told and can leave.
    entry.message = MessageFromJson(table.Cell(r, 5)).value_or(PushMessage{1, {}, {}, {}, {}});
    entries.push_back(std::move(entry));
  }
  return entries;
}

constexpr std::string_view kOutboxColumns =
    "select id,channel,created,attempts,next_try,message from push_outbox";

// The message with its listed articles' texts, as stored (GBK), in UTF-8.
PushMessage InUtf8(PushMessage message) {
  for (PushArticle& a : message.listed) {
    a = {GbkToUtf8(a.site), GbkToUtf8(a.title), GbkToUtf8(a.url), GbkToUtf8(a.keyword)};
  }
  return message;
}

// A message's insert for every channel that is on and takes it (those of 关注词 only, or the others; both
// for a notice), as the channels stand when the unit is written.
std::string InsertForChannels(const std::string& json, std::int64_t nowMs, const char* which) {
  return "insert into push_outbox(channel,created,attempts,next_try,message) select id," + Int(nowMs) +
         ",0," + Int(nowMs) + ",'" + json + "' from push_channels where enabled=1" + which + ";";
}
constexpr char kEveryChannel[] = "";
constexpr char kAllArticles[] = " and coalesce(watched_only,0)<>1";
constexpr char kWatchedOnly[] = " and watched_only=1";

std::string NoticeJson(const std::string& caption, const std::string& text) {
  PushMessage told;
  told.notice = GbkToUtf8(caption);
  told.detail = GbkToUtf8(text);
  return SqlQuoted(MessageToJson(told));
}

// Stores the batches (texts GBK), oldest first, as one message each per enabled channel (the watched part for
// a channel that says so), in one unit with done, which removes what they were made of. Returns the messages
// added, -1 when the database refused.
int StoreBatches(Connection& connection, const std::vector<PushBatch>& batches, std::string done,
                 std::int64_t nowMs, std::string* error) {
  // What the channels take, as they are now; the unit asks them again as it writes.
  const ResultTable on =
      Query(connection, "select count(*),coalesce(sum(watched_only=1),0) from push_channels where enabled=1");
  const int channels = ToInteger(on.Cell(0, 0));
  const int watchedOnly = ToInteger(on.Cell(0, 1));
  std::string statements;
  int added = 0;
  for (const PushBatch& batch : batches) {
    // A notice goes to a channel that pushes only 关注词 matches too: it is about the schemes, not articles.
    for (const auto& [caption, text] : batch.notices) {
      statements += InsertForChannels(NoticeJson(caption, text), nowMs, kEveryChannel);
      added += channels;
    }
    if (batch.all.count > 0) {
      statements += InsertForChannels(SqlQuoted(MessageToJson(InUtf8(batch.all))), nowMs, kAllArticles);
      added += channels - watchedOnly;
    }
    if (batch.watched.count > 0) {
      statements += InsertForChannels(SqlQuoted(MessageToJson(InUtf8(batch.watched))), nowMs, kWatchedOnly);
      added += watchedOnly;
    }
  }
  statements += done;
  if (statements.empty()) return 0;
  std::string failure;
  if (!ExecuteAtomically(connection, statements, failure)) {
    if (error != nullptr) *error = failure;
    return -1;
  }
  return added;
}

std::string IntList(const std::vector<int>& values) {
  std::string list;
  for (const int value : values) list.append(list.empty() ? "" : ",").append(Int(value));
  return list;
}

std::vector<int> IntsOf(std::string_view list) {
  std::vector<int> values;
  while (!list.empty()) {
    const std::size_t comma = list.find(',');
    const std::string_view item = list.substr(0, comma);
    if (!item.empty()) values.push_back(ToInteger(item));
    list.remove_prefix(comma == std::string_view::npos ? list.size() : comma + 1);
  }
  return values;
}

// The rounds of this program: under way (a fold leaves their rows alone), finished (their articles wait
// here for a fold) and left without their end (their rows are read back).
std::mutex roundsMutex;
std::set<std::int64_t> roundsUnderWay;
std::vector<PushRound> roundsFinished;
std::set<std::int64_t> roundsLeft;
std::int64_t lastRound = 0;

// The articles that rounds no longer under way left behind in their rows, read back from the rows, info
// and the keyword marks: this program's rounds left without their end, and, when othersGone says so, rows
// no round of this program knows. The finished rounds are taken into finished, their articles from memory.
// done gets the statement that removes the rows read and the finished rounds' rows. An article a 关注词
// matched has its mark; an unmarked one alerted unless its scheme was watching; a muted one never did.
PushBatch LeftBehind(Connection& connection, const std::function<bool()>& othersGone,
                     std::vector<PushRound>& finished, std::vector<std::int64_t>& left, std::string& done) {
  PushBatch batch;
  const bool table = HasTable(connection, "push_rounds");
  const ResultTable rounds =
      table ? Query(connection, "select id,first,schemes,watching from push_rounds order by id")
            : ResultTable{};
  // The rows to read back, each with the article id its reading stops before.
  std::vector<std::pair<int, std::int64_t>> readBack;
  std::string folded;
  {
    std::lock_guard lock(roundsMutex);
    finished.swap(roundsFinished);
    for (const PushRound& round : finished) folded.append(folded.empty() ? "" : ",").append(Int(round.id));
    const auto isFinished = [&finished](std::int64_t id) {
      return std::any_of(finished.begin(), finished.end(), [id](const PushRound& f) { return f.id == id; });
    };
    const auto isOwn = [&](std::int64_t id) {
      return roundsUnderWay.contains(id) || roundsLeft.contains(id) || isFinished(id);
    };
    // Another run ended before this program's rounds began: its articles come before the first of theirs.
    std::int64_t ownFirst = std::numeric_limits<std::int64_t>::max();
    for (int r = 0; r < rounds.RowCount(); ++r) {
      if (isOwn(ToInt64(rounds.Cell(r, 0)))) ownFirst = std::min(ownFirst, ToInt64(rounds.Cell(r, 1)));
    }
    std::optional<bool> gone;
    for (int r = 0; r < rounds.RowCount(); ++r) {
      const std::int64_t id = ToInt64(rounds.Cell(r, 0));
      if (roundsUnderWay.contains(id) || isFinished(id)) continue;
      if (roundsLeft.contains(id)) {
        left.push_back(id);
        // Rounds of this program may have run side by side: its own rows are read to the end.
        readBack.emplace_back(r, std::numeric_limits<std::int64_t>::max());
      } else {
        // Another program's row: read back only once no other program can be pushing.
        if (!gone) gone = othersGone && othersGone();
        if (!*gone) continue;
        readBack.emplace_back(r, ownFirst);
      }
      folded += (folded.empty() ? "" : ",") + Int(id);
    }
  }
  std::map<std::int64_t, PushArticle> articles;
  const bool marks = !readBack.empty() && HasTable(connection, "keyword_marks");
  for (const auto& [r, before] : readBack) {
    const std::string schemes = IntList(IntsOf(rounds.Cell(r, 2)));
    const std::string range = Int(ToInt64(rounds.Cell(r, 1))) + " and " + Int(before - 1);
    if (schemes.empty()) continue;
    const std::vector<int> watchingList = IntsOf(rounds.Cell(r, 3));
    const std::set<int> watching(watchingList.begin(), watchingList.end());
    const ResultTable rows =
        Query(connection,
              marks ? "select i.id,i.planid,i.planname,i.title,i.url,m.mark,m.keyword from info i left join "
                      "keyword_marks m on m.mark in (1,2) and m.id=i.id where i.id between " +
                          range + " and i.planid in (" + schemes + ") order by i.id"
                    : "select id,planid,planname,title,url,0,'' from info where id between " + range +
                          " and planid in (" + schemes + ") order by id");
    for (int a = 0; a < rows.RowCount(); ++a) {
      const int mark = ToInteger(rows.Cell(a, 5));
      const bool alerted = mark == 1 || (mark == 0 && !watching.contains(ToInteger(rows.Cell(a, 1))));
      if (!alerted) continue;
      articles.emplace(
          ToInt64(rows.Cell(a, 0)),
          PushArticle{rows.Cell(a, 2), rows.Cell(a, 3), rows.Cell(a, 4), mark == 1 ? rows.Cell(a, 6) : ""});
    }
  }
  if (!folded.empty() && table) done += "delete from push_rounds where id in (" + folded + ");";
  for (auto& [id, article] : articles) batch.Add(std::move(article));
  return batch;
}

// Folds are serialized, so that two never make messages of the same rows.
std::mutex folding;

}  // namespace

bool EnsurePushTables(Connection& connection) {
  if (HasTable(connection, "push_rounds") && HasTable(connection, "push_outbox") &&
      HasTable(connection, "push_health")) {
    return true;
  }
  return ExecuteAtomically(
             connection,
             "create table if not exists push_rounds(id INTEGER PRIMARY KEY, first INTEGER, schemes TEXT, "
             "watching TEXT);"
             "create table if not exists push_outbox(id INTEGER PRIMARY KEY AUTOINCREMENT, channel INTEGER, "
             "created INTEGER, attempts INTEGER, next_try INTEGER, message TEXT);"
             "create table if not exists push_health(channel INTEGER PRIMARY KEY, last_delivery TEXT, "
             "last_error TEXT, failures INTEGER)") &&
         HasTable(connection, "push_rounds") && HasTable(connection, "push_outbox") &&
         HasTable(connection, "push_health");
}

bool AnyPushChannelOn(Connection& connection) {
  if (!HasTable(connection, "push_channels")) return false;
  const ResultTable on = Query(connection, "select count(*) from push_channels where enabled=1");
  return ToInteger(on.Cell(0, 0)) > 0;
}

void PushBatch::Add(PushArticle article) {
  if (!article.keyword.empty()) watched.Add(article);
  all.Add(std::move(article));
}

void PushBatch::Add(std::string_view site, std::string_view title, std::string_view url,
                    std::string_view keyword) {
  const auto full = [](const PushMessage& m) { return static_cast<int>(m.listed.size()) >= kPushListed; };
  if (full(all) && (keyword.empty() || full(watched))) {
    ++all.count;
    if (!keyword.empty()) ++watched.count;
    return;
  }
  Add(PushArticle{std::string(site), std::string(title), std::string(url), std::string(keyword)});
}

std::optional<std::int64_t> PushRoundsReady(Connection& connection) {
  // Fails to run while push_channels or push_rounds is missing.
  static constexpr char kReady[] =
      "select (select count(*) from push_channels where enabled=1),(select count(*) from sqlite_master "
      "where type='table' and lower(name) in ('push_rounds','push_outbox','push_health')),"
      "(select coalesce(max(id),0) from push_rounds)";
  ResultTable ready = Query(connection, kReady);
  if (ready.RowCount() == 0 || ToInteger(ready.Cell(0, 1)) < 3) {
    if (!AnyPushChannelOn(connection) || !EnsurePushTables(connection)) return std::nullopt;
    ready = Query(connection, kReady);
  }
  if (ready.RowCount() == 0 || ToInteger(ready.Cell(0, 0)) == 0) return std::nullopt;
  return ToInt64(ready.Cell(0, 2));
}

PushRound BeginPushRound(std::int64_t latestRound, const std::vector<int>& schemes,
                         const std::set<int>& watching) {
  PushRound round{0, schemes, watching, false, {}};
  std::lock_guard lock(roundsMutex);
  round.id = std::max(lastRound, latestRound) + 1;
  lastRound = round.id;
  roundsUnderWay.insert(round.id);
  return round;
}

std::string PushRoundStatement(const PushRound& round) {
  return "insert or replace into push_rounds(id,first,schemes,watching) values(" + Int(round.id) +
         ",last_insert_rowid(),'" + IntList(round.schemes) + "','" +
         IntList({round.watching.begin(), round.watching.end()}) + "')";
}

std::string PushRoundWatchingStatement(const PushRound& round) {
  return "update push_rounds set watching='" + IntList({round.watching.begin(), round.watching.end()}) +
         "' where id=" + Int(round.id);
}

bool FinishPushRound(PushRound round) {
  std::lock_guard lock(roundsMutex);
  roundsUnderWay.erase(round.id);
  // Articles stored without the row (the database refused it) are pushed all the same, short of a crash.
  if (!round.written && round.alerted.all.count == 0 && round.alerted.notices.empty()) return false;
  roundsFinished.push_back(std::move(round));
  return true;
}

void LeavePushRound(const PushRound& round) {
  std::lock_guard lock(roundsMutex);
  if (roundsUnderWay.erase(round.id) > 0 && round.written) roundsLeft.insert(round.id);
}

bool PushRoundsWaiting() {
  std::lock_guard lock(roundsMutex);
  return !roundsFinished.empty() || !roundsLeft.empty();
}

std::string NoticeStatement(const std::string& caption, const std::string& text, std::int64_t nowMs) {
  return InsertForChannels(NoticeJson(caption, text), nowMs, kEveryChannel);
}

int FoldRounds(Connection& connection, std::int64_t nowMs, const std::function<bool()>& othersGone,
               std::string* error) {
  std::lock_guard lock(folding);
  std::string done;
  std::vector<PushRound> finished;
  std::vector<std::int64_t> left;
  std::vector<PushBatch> batches{LeftBehind(connection, othersGone, finished, left, done)};
  for (PushRound& round : finished) batches.push_back(std::move(round.alerted));
  if (done.empty() && finished.empty()) return 0;
  const int added = StoreBatches(connection, batches, done, nowMs, error);
  std::lock_guard rounds(roundsMutex);
  if (added < 0) {
    // Kept for the next fold, ahead of the rounds finished meanwhile.
    for (std::size_t f = 0; f < finished.size(); ++f)
      finished[f].alerted = std::move(batches[batches.size() - finished.size() + f]);
    roundsFinished.insert(roundsFinished.begin(), std::make_move_iterator(finished.begin()),
                          std::make_move_iterator(finished.end()));
    return added;
  }
  for (const std::int64_t id : left) roundsLeft.erase(id);
  return added;
}

std::vector<OutboxEntry> WaitingMessages(Connection& connection, int channel) {
  return EntriesOf(
      Query(connection, std::string(kOutboxColumns) + " where channel=" + Int(channel) + " order by id"));
}

std::optional<OutboxEntry> OldestWaiting(Connection& connection, int channel) {
  std::vector<OutboxEntry> oldest = EntriesOf(Query(
      connection, std::string(kOutboxColumns) + " where channel=" + Int(channel) + " order by id limit 1"));
  if (oldest.empty()) return std::nullopt;
  return std::move(oldest.front());
}

std::vector<int> ChannelsWaiting(Connection& connection) {
  std::vector<int> channels;
  if (!HasTable(connection, "push_outbox")) return channels;
  const ResultTable table = Query(connection, "select distinct channel from push_outbox order by channel");
  for (int r = 0; r < table.RowCount(); ++r) channels.push_back(ToInteger(table.Cell(r, 0)));
  return channels;
}

bool MarkDelivered(Connection& connection, std::int64_t id) {
  return ExecuteAtomically(connection, "delete from push_outbox where id=" + Int(id));
}

bool MarkFailed(Connection& connection, std::int64_t id, int attempts, std::int64_t nextTry) {
  return ExecuteAtomically(connection, "update push_outbox set attempts=" + Int(attempts) +
                                           ",next_try=" + Int(nextTry) + " where id=" + Int(id));
}

bool DropMessage(Connection& connection, std::int64_t id) { return MarkDelivered(connection, id); }

bool KeepRest(Connection& connection, std::int64_t id, std::int64_t created, const PushMessage& rest) {
  return ExecuteAtomically(connection, "update push_outbox set created=" + Int(created) + ",message='" +
                                           SqlQuoted(MessageToJson(rest)) + "' where id=" + Int(id));
}

int TrimOutbox(Connection& connection, const std::set<std::int64_t>& inFlight, int perChannel,
               std::string* error) {
  if (!HasTable(connection, "push_outbox")) return 0;
  const ResultTable over =
      Query(connection,
            "select channel,count(*) from push_outbox group by channel having count(*)>" + Int(perChannel));
  std::string statements;
  int folded = 0;
  for (int r = 0; r < over.RowCount(); ++r) {
    const int excess = ToInteger(over.Cell(r, 1)) - perChannel;
    // The oldest messages of articles, none in flight: a notice tells of no article and its caption would
    // hide theirs, and what is folded into a message being sent would leave with it unsent.
    std::vector<OutboxEntry> oldest;
    for (OutboxEntry& entry : EntriesOf(Query(connection, std::string(kOutboxColumns) + " where channel=" +
                                                              over.Cell(r, 0) + " order by id"))) {
      if (!entry.message.notice.empty() || inFlight.contains(entry.id)) continue;
      oldest.push_back(std::move(entry));
      if (static_cast<int>(oldest.size()) == excess + 1) break;
    }
    if (oldest.size() < 2) continue;
    std::vector<std::pair<std::int64_t, PushMessage>> messages;
    std::string others;
    for (OutboxEntry& entry : oldest) {
      if (!messages.empty()) others.append(others.empty() ? "" : ",").append(Int(entry.id));
      messages.emplace_back(entry.created, std::move(entry.message));
    }
    statements += "update push_outbox set message='" + SqlQuoted(MessageToJson(FoldMessages(messages))) +
                  "' where id=" + Int(oldest.front().id) + ";delete from push_outbox where id in (" + others +
                  ");";
    folded += static_cast<int>(oldest.size()) - 1;
  }
  if (statements.empty()) return 0;
  std::string failure;
  if (!ExecuteAtomically(connection, statements, failure)) {
    if (error != nullptr) *error = failure;
    return -1;
  }
  return folded;
}

ChannelHealth ReadChannelHealth(Connection& connection, int channel) {
  ChannelHealth health;
  if (!HasTable(connection, "push_health")) return health;
  const ResultTable row =
      Query(connection,
            "select last_delivery,last_error,failures,(select count(*) from push_outbox where channel=" +
                Int(channel) + ") from push_health where channel=" + Int(channel));
  if (row.RowCount() > 0) {
    health.lastDelivery = row.Cell(0, 0);
    health.lastError = row.Cell(0, 1);
    health.failures = ToInteger(row.Cell(0, 2));
    health.waiting = ToInteger(row.Cell(0, 3));
  } else {
    const ResultTable waiting =
        Query(connection, "select count(*) from push_outbox where channel=" + Int(channel));
    health.waiting = ToInteger(waiting.Cell(0, 0));
  }
  return health;
}

bool RecordDelivery(Connection& connection, int channel, const std::string& time) {
  return ExecuteAtomically(
      connection, "insert into push_health(channel,last_delivery,last_error,failures) values(" +
                      Int(channel) + ",'" + SqlQuoted(time) +
                      "','',0) on conflict(channel) do update set last_delivery=excluded.last_delivery,"
                      "last_error='',failures=0");
}

bool RecordFailure(Connection& connection, int channel, const std::string& error) {
  return ExecuteAtomically(connection,
                           "insert into push_health(channel,last_delivery,last_error,failures) values(" +
                               Int(channel) + ",'','" + SqlQuoted(error) +
                               "',1) on conflict(channel) do update set last_error=excluded.last_error,"
                               "failures=failures+1");
}

}  // namespace qw
