#include "push/push_outbox.h"

#include <algorithm>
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
    entry.message = MessageFromJson(table.Cell(r, 5)).value_or(PushMessage{1, {}});
    entries.push_back(std::move(entry));
  }
  return entries;
}

constexpr std::string_view kOutboxColumns =
    "select id,channel,created,attempts,next_try,message from push_outbox";

// The statements that fold the channel's oldest waiting messages into its oldest one, so that with one more
// message it keeps kOutboxPerChannel at most. The folded message keeps the oldest's place and age.
std::string FoldOldest(Connection& connection, int channel) {
  const ResultTable count =
      Query(connection, "select count(*) from push_outbox where channel=" + Int(channel));
  const int excess = ToInteger(count.Cell(0, 0)) + 1 - kOutboxPerChannel;
  if (excess <= 0) return {};
  const std::vector<OutboxEntry> oldest =
      EntriesOf(Query(connection, std::string(kOutboxColumns) + " where channel=" + Int(channel) +
                                      " order by id limit " + Int(excess + 1)));
  if (oldest.size() < 2) return {};
  PushMessage folded = oldest.front().message;
  std::string others;
  for (std::size_t i = 1; i < oldest.size(); ++i) {
    folded.Append(oldest[i].message);
    others += (others.empty() ? "" : ",") + Int(oldest[i].id);
  }
  return "update push_outbox set message='" + SqlQuoted(MessageToJson(folded)) +
         "' where id=" + Int(oldest.front().id) + ";delete from push_outbox where id in (" + others + ");";
}

}  // namespace

bool EnsurePushTables(Connection& connection) {
  if (HasTable(connection, "push_queue") && HasTable(connection, "push_outbox") &&
      HasTable(connection, "push_health")) {
    return true;
  }
  return ExecuteAtomically(
             connection,
             "create table if not exists push_queue(id INTEGER PRIMARY KEY, article INTEGER, site TEXT, "
             "title "
             "TEXT, url TEXT, keyword TEXT);"
             "create table if not exists push_outbox(id INTEGER PRIMARY KEY, channel INTEGER, created "
             "INTEGER, "
             "attempts INTEGER, next_try INTEGER, message TEXT);"
             "create table if not exists push_health(channel INTEGER PRIMARY KEY, last_delivery TEXT, "
             "last_error TEXT, failures INTEGER)") &&
         HasTable(connection, "push_queue") && HasTable(connection, "push_outbox") &&
         HasTable(connection, "push_health");
}

bool AnyPushChannelOn(Connection& connection) {
  if (!HasTable(connection, "push_channels")) return false;
  const ResultTable on = Query(connection, "select count(*) from push_channels where enabled=1");
  return ToInteger(on.Cell(0, 0)) > 0;
}

std::string QueueArticleStatement(const std::string& keyword) {
  return "insert into push_queue(article,site,title,url,keyword) select id,planname,title,url,'" +
         SqlQuoted(keyword) + "' from info where id=last_insert_rowid()";
}

int FoldQueue(Connection& connection, std::int64_t nowMs, std::string* error) {
  static std::mutex folding;
  std::lock_guard lock(folding);
  if (!HasTable(connection, "push_queue")) return 0;
  const ResultTable queued =
      Query(connection, "select id,site,title,url,keyword from push_queue order by id");
  if (queued.RowCount() == 0) return 0;
  const std::string lastQueued = queued.Cell(queued.RowCount() - 1, 0);

  PushMessage all, watched;
  for (int r = 0; r < queued.RowCount(); ++r) {
    PushArticle article{GbkToUtf8(queued.Cell(r, 1)), GbkToUtf8(queued.Cell(r, 2)),
                        GbkToUtf8(queued.Cell(r, 3)), GbkToUtf8(queued.Cell(r, 4))};
    if (!article.keyword.empty()) watched.Add(article);
    all.Add(std::move(article));
  }

  std::string statements;
  int added = 0;
  for (const PushChannel& channel : ReadPushChannels(connection)) {
    if (!channel.enabled) continue;
    const PushMessage& message = channel.watchedOnly ? watched : all;
    if (message.count == 0) continue;
    statements += FoldOldest(connection, channel.id);
    statements += "insert into push_outbox(channel,created,attempts,next_try,message) values(" +
                  Int(channel.id) + "," + Int(nowMs) + ",0," + Int(nowMs) + ",'" +
                  SqlQuoted(MessageToJson(message)) + "');";
    ++added;
  }
  // Rows queued after the read have higher ids and wait for the next fold.
  statements += "delete from push_queue where id<=" + lastQueued;
  std::string failure;
  if (!ExecuteAtomically(connection, statements, failure)) {
    if (error != nullptr) *error = failure;
    return -1;
  }
  return added;
}

std::vector<OutboxEntry> WaitingMessages(Connection& connection, int channel) {
  return EntriesOf(
      Query(connection, std::string(kOutboxColumns) + " where channel=" + Int(channel) + " order by id"));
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
