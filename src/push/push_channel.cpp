#include "push/push_channel.h"

#include <sys/stat.h>

#include <algorithm>
#include <nlohmann/json.hpp>

#include "push/push_gate.h"
#include "push/push_kinds.h"
#include "storage/database.h"
#include "storage/sql_literal.h"
#include "text/encoding.h"
#include "text/gbk_text.h"

namespace qw {
namespace {

PushChannel ChannelOf(const ResultTable& table, int row) {
  PushChannel channel;
  channel.id = ToInteger(table.Cell(row, 0));
  channel.kind = table.Cell(row, 1);
  channel.name = table.Cell(row, 2);
  channel.config = table.Cell(row, 3);
  channel.enabled = table.Cell(row, 4) == "1";
  channel.watchedOnly = table.Cell(row, 5) == "1";
  return channel;
}

std::string DatabaseFileOf(Connection& connection) {
  const ResultTable list = Query(connection, "pragma database_list");
  for (int r = 0; r < list.RowCount(); ++r) {
    if (list.Cell(r, 1) == "main") return list.Cell(r, 2);
  }
  return {};
}

// Leaves the owner's rights alone and takes everyone else's away; true when the file is so afterwards.
bool MakePrivate(Connection& connection) {
  const std::string file = DatabaseFileOf(connection);
  if (file.empty()) return true;  // in memory
  struct stat status {};
  if (::stat(file.c_str(), &status) != 0) return false;
  if ((status.st_mode & 0077) == 0) return true;
  return ::chmod(file.c_str(), status.st_mode & 0700) == 0;
}

// Pieces of an address shorter than this are words of the service ("send", "hook"), not keys.
constexpr std::size_t kShortestHidden = 6;

constexpr std::string_view kSelect = "select id,kind,name,config,enabled,watched_only from push_channels";
constexpr std::string_view kColumns =
    "(id INTEGER PRIMARY KEY AUTOINCREMENT, kind TEXT, name TEXT, config TEXT, enabled INTEGER, "
    "watched_only INTEGER)";

}  // namespace

bool EnsurePushChannels(Connection& connection) {
  const ResultTable table =
      Query(connection, "select sql from sqlite_master where type='table' and lower(name)='push_channels'");
  if (table.RowCount() > 0 && Lower(table.Cell(0, 0)).find("autoincrement") != std::string::npos) return true;
  if (table.RowCount() == 0) {
    return ExecuteAtomically(connection,
                             "create table if not exists push_channels" + std::string(kColumns)) &&
           HasTable(connection, "push_channels");
  }
  // A table of an earlier version gave a deleted channel's id to the next channel, which then took over the
  // old one's health: it is made again with ids that are never reused, numbered on past every id that a
  // channel, a waiting message or a channel's health still names.
  std::string named = "select max(id) m from push_channels";
  if (HasTable(connection, "push_outbox")) named += " union all select max(channel) from push_outbox";
  if (HasTable(connection, "push_health")) named += " union all select max(channel) from push_health";
  const std::string highest = "coalesce((select max(m) from (" + named + ")),0)";
  return ExecuteAtomically(
      connection,
      "create table push_channels_renumbered" + std::string(kColumns) +
          ";insert into push_channels_renumbered(id,kind,name,config,enabled,watched_only) select id,kind,"
          "name,config,enabled,watched_only from push_channels;drop table push_channels;alter table "
          "push_channels_renumbered rename to push_channels;insert into sqlite_sequence(name,seq) select "
          "'push_channels',0 where not exists(select 1 from sqlite_sequence where name='push_channels');"
          "update sqlite_sequence set seq=max(seq," +
          highest + ") where name='push_channels'");
}

std::vector<PushChannel> ReadPushChannels(Connection& connection) {
  std::vector<PushChannel> channels;
  if (!HasTable(connection, "push_channels")) return channels;
  const ResultTable table = Query(connection, std::string(kSelect) + " order by id");
  for (int r = 0; r < table.RowCount(); ++r) channels.push_back(ChannelOf(table, r));
  return channels;
}

std::optional<PushChannel> ReadPushChannel(Connection& connection, int id) {
  if (!HasTable(connection, "push_channels")) return std::nullopt;
  const ResultTable table = Query(connection, std::string(kSelect) + " where id=" + std::to_string(id));
  if (table.RowCount() == 0) return std::nullopt;
  return ChannelOf(table, 0);
}

bool SavePushChannel(Connection& connection, PushChannel& channel, std::string& error) {
  if (!EnsurePushChannels(connection)) {
    error = LastError(connection);
    return false;
  }
  // A config that is no JSON object would fail every send; it is refused here, where the user can mend it.
  const nlohmann::json parsed = nlohmann::json::parse(channel.config, nullptr, false);
  if (!parsed.is_object()) {
    error = Utf8ToGbk("推送渠道的设置不是 JSON 对象");
    return false;
  }
  error = CheckPushChannel(channel);
  if (!error.empty()) return false;
  const std::string kind = "'" + SqlQuoted(channel.kind) + "'";
  const std::string name = "'" + SqlQuoted(channel.name) + "'";
  const std::string config = "'" + SqlQuoted(channel.config) + "'";
  const std::string enabled = channel.enabled ? "1" : "0";
  const std::string watchedOnly = channel.watchedOnly ? "1" : "0";
  // The file becomes private before it holds the secret.
  if (!MakePrivate(connection)) {
    error = Utf8ToGbk("无法把数据库文件设为仅本人可读写");
    return false;
  }
  // Once the channel is written, the rounds ask again whether they push.
  struct Tell {
    ~Tell() { PushGate::ChannelsChanged(); }
  } tell;
  // A channel changed is updated where it stands: one deleted meanwhile is not made again under its id.
  if (channel.id > 0) {
    return ExecuteAtomically(connection,
                             "update push_channels set kind=" + kind + ",name=" + name + ",config=" + config +
                                 ",enabled=" + enabled + ",watched_only=" + watchedOnly +
                                 " where id=" + std::to_string(channel.id),
                             error);
  }
  if (!ExecuteAtomically(connection,
                         "insert into push_channels(kind,name,config,enabled,watched_only) values(" + kind +
                             "," + name + "," + config + "," + enabled + "," + watchedOnly + ")",
                         error)) {
    return false;
  }
  const ResultTable id = Query(connection, "select last_insert_rowid()");
  channel.id = ToInteger(id.Cell(0, 0));
  return true;
}

bool DeletePushChannel(Connection& connection, int id, std::string& error) {
  if (!HasTable(connection, "push_channels")) return true;
  std::string statements = "delete from push_channels where id=" + std::to_string(id);
  // What was waiting for the channel goes with it.
  if (HasTable(connection, "push_outbox")) {
    statements += ";delete from push_outbox where channel=" + std::to_string(id);
  }
  if (HasTable(connection, "push_health")) {
    statements += ";delete from push_health where channel=" + std::to_string(id);
  }
  const bool deleted = ExecuteAtomically(connection, statements, error);
  PushGate::ChannelsChanged();
  return deleted;
}

std::string MakeConfig(const std::map<std::string, std::string>& fields) {
  nlohmann::json config = nlohmann::json::object();
  for (const auto& [key, value] : fields) config[key] = value;
  return config.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::string ConfigText(const std::string& config, std::string_view key) {
  const nlohmann::json parsed = nlohmann::json::parse(config, nullptr, false);
  if (!parsed.is_object()) return {};
  const auto found = parsed.find(std::string(key));
  if (found == parsed.end()) return {};
  if (found->is_string()) return found->get<std::string>();
  if (found->is_number_integer()) return std::to_string(found->get<long long>());
  if (found->is_boolean()) return found->get<bool>() ? "1" : "0";
  return {};
}

std::vector<std::string> ChannelSecrets(const PushChannel& channel) {
  std::vector<std::string> secrets;
  const PushKind* kind = FindPushKind(channel.kind);
  if (kind == nullptr) return secrets;
  for (const PushField& field : kind->fields) {
    if (!field.secret) continue;
    const std::string value = ConfigText(channel.config, field.key);
    if (value.empty()) continue;
    secrets.push_back(value);
    // The GBK form is what a text of the core would hold.
    secrets.push_back(Utf8ToGbk(value));
    // A secret address carries its key in its path or query, and a service may echo the key alone: every
    // longer piece after the host is hidden too.
    const std::size_t scheme = value.find("://");
    if (scheme == std::string::npos) continue;
    const std::size_t path = value.find('/', scheme + 3);
    if (path == std::string::npos) continue;
    std::size_t start = path + 1;
    for (std::size_t end = start; end <= value.size(); ++end) {
      if (end < value.size() && std::string_view("/?&=#").find(value[end]) == std::string_view::npos)
        continue;
      if (end - start >= kShortestHidden) secrets.push_back(value.substr(start, end - start));
      start = end + 1;
    }
  }
  return secrets;
}

std::string HideSecrets(std::string text, const std::vector<std::string>& secrets) {
  std::vector<std::string> longestFirst = secrets;
  std::stable_sort(longestFirst.begin(), longestFirst.end(),
                   [](const std::string& a, const std::string& b) { return a.size() > b.size(); });
  for (const std::string& secret : longestFirst) {
    // Short values (a port, one letter) would mask ordinary text without hiding anything.
    if (secret.size() < 3) continue;
    for (std::size_t at = text.find(secret); at != std::string::npos; at = text.find(secret, at + 3)) {
      text.replace(at, secret.size(), "***");
    }
  }
  return text;
}

bool KeepDatabasePrivate(Connection& connection) {
  if (!HasTable(connection, "push_channels")) return true;
  const ResultTable rows = Query(connection, "select count(*) from push_channels");
  if (ToInteger(rows.Cell(0, 0)) == 0) return true;
  return MakePrivate(connection);
}

}  // namespace qw
