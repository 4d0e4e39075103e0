#include "push/push_channel.h"

#include <nlohmann/json.hpp>

#include "push/push_gate.h"
#include "storage/database.h"
#include "storage/sql_literal.h"
#include "system/files.h"
#include "text/encoding.h"
#include "text/gbk_text.h"

namespace qw {
namespace {

PushField Field(std::string key, std::string_view caption, std::string preset = {}, bool secret = false) {
  return {std::move(key), Utf8ToGbk(caption), std::move(preset), secret};
}

// Every service address the program knows stands in this table, and only as the preset of a new channel's
// field: the channel's window shows it, with the host it names, and the user keeps or changes it before
// anything is sent. Nothing else in the program reaches for a service of its own accord.
std::vector<PushKind> MakeKinds() {
  const bool kSecret = true;
  return {
      {"mail",
       Utf8ToGbk("邮件"),
       {Field("server", "SMTP 服务器"), Field("port", "端口", "465"),
        Field("tls", "加密方式（smtps、starttls、none）", "smtps"), Field("user", "用户名"),
        Field("password", "密码或授权码", "", kSecret), Field("from", "发件人"), Field("to", "收件人"),
        Field("cafile", "CA 证书文件（可不填）")}},
      {"serverchan",
       Utf8ToGbk("Server酱"),
       {Field("server", "服务地址", "https://sctapi.ftqq.com"), Field("key", "SendKey", "", kSecret)}},
      {"pushplus",
       Utf8ToGbk("PushPlus"),
       {Field("url", "服务地址", "https://www.pushplus.plus/send"), Field("token", "token", "", kSecret)}},
      {"dingtalk",
       Utf8ToGbk("钉钉机器人"),
       {Field("url", "Webhook 地址", "https://oapi.dingtalk.com/robot/send?access_token=", kSecret),
        Field("secret", "加签密钥（可不填）", "", kSecret)}},
      {"feishu",
       Utf8ToGbk("飞书机器人"),
       {Field("url", "Webhook 地址", "https://open.feishu.cn/open-apis/bot/v2/hook/", kSecret),
        Field("secret", "签名密钥（可不填）", "", kSecret)}},
      {"wecom",
       Utf8ToGbk("企业微信机器人"),
       {Field("url", "Webhook 地址", "https://qyapi.weixin.qq.com/cgi-bin/webhook/send?key=", kSecret)}},
      {"bark",
       Utf8ToGbk("Bark"),
       {Field("server", "服务地址", "https://api.day.app"), Field("key", "设备 Key", "", kSecret)}},
      {"ntfy",
       Utf8ToGbk("ntfy"),
       {Field("server", "服务地址", "https://ntfy.sh"), Field("topic", "主题", "", kSecret),
        Field("token", "访问令牌（可不填）", "", kSecret)}},
      {"gotify", Utf8ToGbk("Gotify"), {Field("server", "服务地址"), Field("token", "应用令牌", "", kSecret)}},
      {"telegram",
       Utf8ToGbk("Telegram 机器人"),
       {Field("server", "服务地址", "https://api.telegram.org"), Field("token", "机器人令牌", "", kSecret),
        Field("chat_id", "chat_id")}},
      {"discord", Utf8ToGbk("Discord Webhook"), {Field("url", "Webhook 地址", "", kSecret)}},
      {"slack", Utf8ToGbk("Slack Webhook"), {Field("url", "Webhook 地址", "", kSecret)}},
      {"webhook", Utf8ToGbk("通用 Webhook"), {Field("url", "地址", "", kSecret)}},
  };
}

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
  const std::filesystem::path path = PathFromUtf8(file);
  const std::optional<FileFacts> status = FactsOfPath(path);
  if (!status) return false;
  if ((status->mode & 0077) == 0) return true;
  return SetPathMode(path, status->mode & 0700);
}

// Pieces of an address shorter than this are words of the service ("send", "hook"), not keys.
constexpr std::size_t kShortestHidden = 6;

constexpr std::string_view kSelect = "select id,kind,name,config,enabled,watched_only from push_channels";

}  // namespace

const std::vector<PushKind>& PushKinds() {
  static const std::vector<PushKind> kinds = MakeKinds();
  return kinds;
}

const PushKind* FindPushKind(std::string_view kind) {
  for (const PushKind& k : PushKinds()) {
    if (k.kind == kind) return &k;
  }
  return nullptr;
}

bool EnsurePushChannels(Connection& connection) {
  if (HasTable(connection, "push_channels")) return true;
  return ExecuteAtomically(connection,
                           "create table if not exists push_channels(id INTEGER PRIMARY KEY, kind TEXT, name "
                           "TEXT, config TEXT, enabled INTEGER, watched_only INTEGER)") &&
         HasTable(connection, "push_channels");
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
  std::string values = "'";
  values.append(SqlQuoted(channel.kind)).append("','").append(SqlQuoted(channel.name)).append("','");
  values.append(SqlQuoted(channel.config)).append("',").append(channel.enabled ? "1" : "0").append(",");
  values.append(channel.watchedOnly ? "1" : "0");
  // The file becomes private before it holds the secret.
  if (!MakePrivate(connection)) {
    error = Utf8ToGbk("无法把数据库文件设为仅本人可读写");
    return false;
  }
  // Once the channel is written, the rounds ask again whether they push.
  struct Tell {
    ~Tell() { PushGate::ChannelsChanged(); }
  } tell;
  if (channel.id > 0) {
    return ExecuteAtomically(connection,
                             "insert or replace into push_channels(id,kind,name,config,enabled,watched_only) "
                             "values(" +
                                 std::to_string(channel.id) + "," + values + ")",
                             error);
  }
  if (!ExecuteAtomically(
          connection,
          "insert into push_channels(kind,name,config,enabled,watched_only) values(" + values + ")", error)) {
    return false;
  }
  const ResultTable id = Query(connection, "select max(id) from push_channels");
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
  for (const std::string& secret : secrets) {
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
