#include "push/push_kinds.h"

#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <ctime>
#include <nlohmann/json.hpp>

#include "text/encoding.h"

namespace qw {
namespace {

using Json = nlohmann::ordered_json;

std::string Dump(const Json& json) { return json.dump(-1, ' ', false, Json::error_handler_t::replace); }

const std::string kJson = "Content-Type: application/json; charset=utf-8";

// The caption, then the body within what is left of the limit.
std::string CaptionAndBody(const PushMessage& message, TextLimit limit) {
  const std::string caption = PushCaption(message);
  TextLimit rest = limit;
  if (limit.units > 0) {
    const std::size_t used = TextSize(caption + "\n", limit);
    rest.units = limit.units > used ? limit.units - used : 1;
  }
  return caption + "\n" + PushBody(message, rest);
}

std::string TrimmedEnd(std::string text) {
  while (!text.empty() && text.back() == '/') text.pop_back();
  return text;
}

std::string MailDate(std::int64_t nowMs) {
  const std::time_t when = static_cast<std::time_t>(nowMs / 1000);
  std::tm utc{};
  gmtime_r(&when, &utc);
  char buffer[64];
  std::strftime(buffer, sizeof buffer, "%a, %d %b %Y %H:%M:%S +0000", &utc);
  return buffer;
}

// The body in base64 lines of 76 characters, as a mail carries it.
std::string MailBody(const std::string& text) {
  const std::string encoded = Base64(text);
  std::string lines;
  for (std::size_t at = 0; at < encoded.size(); at += 76) lines += encoded.substr(at, 76) + "\r\n";
  return lines;
}

std::optional<PushRequest> Mail(const PushChannel& channel, const PushMessage& message, std::int64_t nowMs,
                                std::string& error) {
  const auto field = [&](const char* key) { return ConfigText(channel.config, key); };
  PushRequest request;
  request.isMail = true;
  MailPush& mail = request.mail;
  mail.server = field("server");
  mail.port = std::atoi(field("port").c_str());
  mail.tls = field("tls").empty() ? "smtps" : field("tls");
  mail.user = field("user");
  mail.password = field("password");
  mail.from = field("from");
  mail.to = field("to");
  mail.cafile = field("cafile");
  if (mail.server.empty() || mail.from.empty() || mail.to.empty()) {
    error = Utf8ToGbk("邮件渠道缺少服务器、发件人或收件人");
    return std::nullopt;
  }
  if (mail.port <= 0) mail.port = mail.tls == "smtps" ? 465 : 587;
  // The subject as an encoded word, so that the Chinese caption survives every server on the way.
  mail.mail = "From: <" + mail.from + ">\r\nTo: " + mail.to + "\r\nSubject: =?UTF-8?B?" +
              Base64(PushCaption(message)) + "?=\r\nDate: " + MailDate(nowMs) +
              "\r\nMIME-Version: 1.0\r\nContent-Type: text/plain; charset=UTF-8\r\n"
              "Content-Transfer-Encoding: base64\r\n\r\n" +
              MailBody(PushBody(message) + "\n");
  return request;
}

std::optional<PushRequest> Http(std::string url, std::vector<std::string> headers, std::string body) {
  PushRequest request;
  request.http = {std::move(url), std::move(headers), std::move(body)};
  return request;
}

}  // namespace

std::string Base64(std::string_view bytes) {
  std::string out(4 * ((bytes.size() + 2) / 3) + 1, '\0');
  const int written =
      EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                      reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<int>(bytes.size()));
  out.resize(static_cast<std::size_t>(written));
  return out;
}

std::string HmacSha256(std::string_view key, std::string_view message) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  HMAC(EVP_sha256(), key.data(), static_cast<int>(key.size()),
       reinterpret_cast<const unsigned char*>(message.data()), message.size(), digest, &length);
  return std::string(reinterpret_cast<const char*>(digest), length);
}

std::string UrlEncoded(std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (const char c : text) {
    const auto u = static_cast<unsigned char>(c);
    if (std::isalnum(u) || c == '-' || c == '_' || c == '.' || c == '~') {
      out += c;
    } else {
      out += '%';
      out += kHex[u >> 4];
      out += kHex[u & 15];
    }
  }
  return out;
}

std::optional<PushRequest> BuildPushRequest(const PushChannel& channel, const PushMessage& message,
                                            std::int64_t nowMs, std::string& error) {
  const auto field = [&](const char* key) { return ConfigText(channel.config, key); };
  const std::string& kind = channel.kind;
  if (kind == "mail") return Mail(channel, message, nowMs, error);

  // Every other kind needs its address and, where it has one, its key.
  const PushKind* description = FindPushKind(kind);
  if (description == nullptr) {
    error = Utf8ToGbk("未知的推送渠道类型：") + Utf8ToGbk(kind);
    return std::nullopt;
  }
  for (const PushField& f : description->fields) {
    const bool optional = f.key == "secret" || (kind == "ntfy" && f.key == "token");
    if (!optional && field(f.key.c_str()).empty()) {
      error = Utf8ToGbk("推送渠道缺少设置：") + f.caption;
      return std::nullopt;
    }
  }

  const std::string caption = PushCaption(message);
  if (kind == "webhook") return Http(field("url"), {kJson}, WebhookBody(message));
  if (kind == "serverchan") {
    // Server酱 reads the key from the address; title and desp (Markdown) in a form.
    const std::string desp = PushBody(message, {30000, true});
    return Http(TrimmedEnd(field("server")) + "/" + field("key") + ".send",
                {"Content-Type: application/x-www-form-urlencoded"},
                "title=" + UrlEncoded(caption) + "&desp=" + UrlEncoded(desp));
  }
  if (kind == "pushplus") {
    return Http(field("url"), {kJson},
                Dump(Json{{"token", field("token")},
                          {"title", caption},
                          {"content", PushBody(message, {10000, false})},
                          {"template", "txt"}}));
  }
  if (kind == "dingtalk") {
    std::string url = field("url");
    const std::string secret = field("secret");
    if (!secret.empty()) {
      // 加签: HMAC-SHA256 of "timestamp\nsecret" keyed by the secret, base64, then URL-encoded.
      const std::string timestamp = std::to_string(nowMs);
      const std::string sign = UrlEncoded(Base64(HmacSha256(secret, timestamp + "\n" + secret)));
      url += std::string(url.find('?') == std::string::npos ? "?" : "&") + "timestamp=" + timestamp +
             "&sign=" + sign;
    }
    return Http(
        url, {kJson},
        Dump(Json{{"msgtype", "text"}, {"text", {{"content", CaptionAndBody(message, {18000, true})}}}}));
  }
  if (kind == "feishu") {
    Json body;
    const std::string secret = field("secret");
    if (!secret.empty()) {
      // The signature is keyed by "timestamp\nsecret" over an empty message; the time in seconds.
      const std::string timestamp = std::to_string(nowMs / 1000);
      body["timestamp"] = timestamp;
      body["sign"] = Base64(HmacSha256(timestamp + "\n" + secret, ""));
    }
    body["msg_type"] = "text";
    body["content"] = {{"text", CaptionAndBody(message, {18000, true})}};
    return Http(field("url"), {kJson}, Dump(body));
  }
  if (kind == "wecom") {
    return Http(
        field("url"), {kJson},
        Dump(Json{{"msgtype", "text"}, {"text", {{"content", CaptionAndBody(message, {2048, true})}}}}));
  }
  if (kind == "bark") {
    Json body{{"device_key", field("key")},
              {"title", caption},
              {"body", PushBody(message, {3000, true})},
              {"group", "Quillwatch"}};
    if (message.listed.size() == 1) body["url"] = message.listed.front().url;
    return Http(TrimmedEnd(field("server")) + "/push", {kJson}, Dump(body));
  }
  if (kind == "ntfy") {
    // Published as JSON to the server's root, so the Chinese title needs no header encoding.
    std::vector<std::string> headers{kJson};
    if (!field("token").empty()) headers.push_back("Authorization: Bearer " + field("token"));
    Json body{{"topic", field("topic")}, {"title", caption}, {"message", PushBody(message, {4000, true})}};
    if (message.listed.size() == 1) body["click"] = message.listed.front().url;
    return Http(TrimmedEnd(field("server")) + "/", std::move(headers), Dump(body));
  }
  if (kind == "gotify") {
    return Http(
        TrimmedEnd(field("server")) + "/message", {kJson, "X-Gotify-Key: " + field("token")},
        Dump(Json{{"title", caption}, {"message", PushBody(message, {10000, false})}, {"priority", 5}}));
  }
  if (kind == "telegram") {
    return Http(TrimmedEnd(field("server")) + "/bot" + field("token") + "/sendMessage", {kJson},
                Dump(Json{{"chat_id", field("chat_id")},
                          {"text", CaptionAndBody(message, {4096, false})},
                          {"disable_web_page_preview", true}}));
  }
  if (kind == "discord") {
    return Http(field("url"), {kJson}, Dump(Json{{"content", CaptionAndBody(message, {2000, false})}}));
  }
  if (kind == "slack") {
    return Http(field("url"), {kJson}, Dump(Json{{"text", CaptionAndBody(message, {4000, false})}}));
  }
  error = Utf8ToGbk("未知的推送渠道类型：") + Utf8ToGbk(kind);
  return std::nullopt;
}

bool PushAccepted(const std::string& kind, const PushAnswer& answer) {
  if (!answer.answered || answer.status < 200 || answer.status > 299) return false;
  // The services that answer 200 to every request say in their body whether they took it.
  struct Code {
    const char* kind;
    const char* field;
    int ok;
  };
  static constexpr Code kCodes[] = {{"serverchan", "code", 0},  {"pushplus", "code", 200},
                                    {"dingtalk", "errcode", 0}, {"feishu", "code", 0},
                                    {"wecom", "errcode", 0},    {"bark", "code", 200}};
  const nlohmann::json body = nlohmann::json::parse(answer.body, nullptr, false);
  if (kind == "telegram") {
    return !body.is_object() || !body.contains("ok") || body["ok"] == true;
  }
  for (const Code& code : kCodes) {
    if (kind != code.kind) continue;
    if (!body.is_object() || !body.contains(code.field) || !body[code.field].is_number_integer()) return true;
    return body[code.field].get<int>() == code.ok;
  }
  return true;
}

std::string AnswerSummary(const PushAnswer& answer) {
  if (!answer.answered) return answer.error;
  std::string body = answer.body;
  for (char& c : body) {
    if (c == '\r' || c == '\n') c = ' ';
  }
  // A character is never cut.
  body = CutText(body, 200, {200, false});
  const std::string status = answer.body.starts_with("SMTP ") ? "" : "HTTP " + std::to_string(answer.status);
  if (status.empty()) return body;
  return body.empty() ? status : status + " " + body;
}

}  // namespace qw
