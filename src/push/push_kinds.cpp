#include "push/push_kinds.h"

#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <algorithm>
#include <ctime>
#include <nlohmann/json.hpp>
#include <random>

#include "push/push_presets.h"
#include "text/encoding.h"
#include "text/gbk_text.h"

namespace qw {
namespace {

using Json = nlohmann::ordered_json;
using namespace std::chrono_literals;

std::string Dump(const Json& json) { return json.dump(-1, ' ', false, Json::error_handler_t::replace); }

const std::string kJson = "Content-Type: application/json; charset=utf-8";

std::string Field(const PushChannel& channel, const char* key) { return ConfigText(channel.config, key); }

std::string TrimmedEnd(std::string text) {
  while (!text.empty() && text.back() == '/') text.pop_back();
  return text;
}

std::string Trimmed(std::string_view text) {
  const auto space = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  while (!text.empty() && space(text.front())) text.remove_prefix(1);
  while (!text.empty() && space(text.back())) text.remove_suffix(1);
  return std::string(text);
}

// ---- Plain text as each service reads it

// &, < and > as HTML entities; nullptr for any other character.
const char* Entity(char c) { return c == '&' ? "&amp;" : c == '<' ? "&lt;" : c == '>' ? "&gt;" : nullptr; }

// Markdown (Server酱's desp): every character that could start a construct is escaped, so that a title such
// as [点我](http://…) stays text; &, < and > as entities, as Markdown passes HTML through.
std::string MarkdownText(std::string_view text) {
  std::string out;
  for (const char c : text) {
    if (const char* entity = Entity(c)) {
      out += entity;
      continue;
    }
    if (std::string_view("\\`*_{}[]()#+-.!|~").find(c) != std::string_view::npos) out += '\\';
    out += c;
  }
  return out;
}

// Discord's Markdown takes a backslash before any punctuation; mentions are switched off in the request.
std::string DiscordText(std::string_view text) {
  std::string out;
  for (const char c : text) {
    if (std::string_view("\\`*_~|[]()<>#-.").find(c) != std::string_view::npos) out += '\\';
    out += c;
  }
  return out;
}

// Slack reads &, < and > as its control characters and asks for them as entities.
std::string SlackText(std::string_view text) {
  std::string out;
  for (const char c : text) {
    const char* entity = Entity(c);
    out += entity != nullptr ? std::string_view(entity) : std::string_view(&c, 1);
  }
  return out;
}

// An address as one link in Markdown: an autolink, with every character an address may not hold written
// as %XX. Anything but an http or https address is text.
std::string MarkdownLink(std::string_view url, std::string (*text)(std::string_view)) {
  if (!url.starts_with("http://") && !url.starts_with("https://")) return text(url);
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out = "<";
  for (const char c : url) {
    const auto u = static_cast<unsigned char>(c);
    if ((u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') ||
        std::string_view("-._~:/?#[]@!$&'()*+,;=%").find(c) != std::string_view::npos) {
      out += c;
    } else {
      out += '%';
      out += kHex[u >> 4];
      out += kHex[u & 15];
    }
  }
  return out + ">";
}
std::string MarkdownUrl(std::string_view url) { return MarkdownLink(url, &MarkdownText); }
std::string DiscordUrl(std::string_view url) { return MarkdownLink(url, &DiscordText); }

constexpr PushStyle kPlain{};
constexpr PushStyle kMarkdown{&MarkdownText, &MarkdownUrl, "\n\n"};
constexpr PushStyle kDiscord{&DiscordText, &DiscordUrl, "\n"};
constexpr PushStyle kSlack{&SlackText, &SlackText, "\n"};

// The caption, then the body within what is left of the limit.
std::string CaptionAndBody(const PushMessage& message, TextLimit limit, const PushStyle& style = kPlain) {
  const std::string caption = style.text != nullptr ? style.text(PushCaption(message)) : PushCaption(message);
  TextLimit rest = limit;
  if (limit.units > 0) {
    const std::size_t used = TextSize(caption + "\n", limit);
    rest.units = limit.units > used ? limit.units - used : 1;
  }
  const std::string body = PushBody(message, rest, style);
  return body.empty() ? caption : caption + "\n" + body;
}

std::optional<PushRequest> Http(std::string url, std::vector<std::string> headers, std::string body) {
  return PushRequest{HttpPush{std::move(url), std::move(headers), std::move(body)}};
}

// ---- Mail

// The date as RFC 5322 writes it, in English whatever the desktop's language.
std::string MailDate(std::int64_t nowMs) {
  static constexpr const char* kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  static constexpr const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                            "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  const std::time_t when = static_cast<std::time_t>(nowMs / 1000);
  std::tm utc{};
  gmtime_r(&when, &utc);
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%s, %02d %s %04d %02d:%02d:%02d +0000", kDays[utc.tm_wday % 7],
                utc.tm_mday, kMonths[utc.tm_mon % 12], utc.tm_year + 1900, utc.tm_hour, utc.tm_min,
                utc.tm_sec);
  return buffer;
}

// The subject as encoded words of at most 75 characters, each of whole characters, folded onto lines of
// their own (RFC 2047).
std::string EncodedWords(const std::string& text) {
  // "=?UTF-8?B?" and "?=" leave 63 characters: 60 of base64, 45 bytes.
  constexpr std::size_t kBytes = 45;
  std::string words;
  for (std::size_t at = 0; at < text.size() || words.empty();) {
    const std::string piece = CutText(text.substr(at), kBytes, {kBytes, true});
    if (!words.empty()) words += "\r\n ";
    words += "=?UTF-8?B?" + Base64(piece) + "?=";
    if (piece.empty()) break;
    at += piece.size();
  }
  return words;
}

// A header value of the user's: no line break can end the header early.
std::string HeaderValue(std::string text) {
  std::erase_if(text, [](char c) { return c == '\r' || c == '\n'; });
  return Trimmed(text);
}

// The addresses of a list separated by commas or semicolons.
std::vector<std::string> Addresses(const std::string& list) {
  std::vector<std::string> addresses;
  std::size_t start = 0;
  while (start <= list.size()) {
    std::size_t end = list.find_first_of(",;", start);
    if (end == std::string::npos) end = list.size();
    std::string one = HeaderValue(list.substr(start, end - start));
    if (!one.empty()) addresses.push_back(std::move(one));
    start = end + 1;
  }
  return addresses;
}

std::string MessageId(std::int64_t nowMs, const std::string& from) {
  const std::size_t at = from.rfind('@');
  const std::string domain =
      at == std::string::npos || at + 1 == from.size() ? "quillwatch.invalid" : from.substr(at + 1);
  std::random_device random;
  const std::uint64_t nonce = (static_cast<std::uint64_t>(random()) << 32) | random();
  std::string id = "<";
  id.append(std::to_string(nowMs)).append(".").append(std::to_string(nonce)).append(".quillwatch@");
  return id.append(domain).append(">");
}

// A mail server's permanent refusals are its 5xx replies (a login or an address it rejects); the rest is
// tried again.
PushVerdict JudgeMail(const PushAnswer& answer) {
  if (answer.answered) return PushVerdict::kDelivered;
  return answer.status >= 500 && answer.status <= 599 ? PushVerdict::kFinal : PushVerdict::kRetry;
}

// The body in base64 lines of 76 characters, as a mail carries it.
std::string MailBody(const std::string& text) {
  const std::string encoded = Base64(text);
  std::string lines;
  for (std::size_t at = 0; at < encoded.size(); at += 76) lines += encoded.substr(at, 76) + "\r\n";
  return lines;
}

std::string TlsWord(const PushChannel& channel) {
  const std::string word = Lower(Trimmed(Field(channel, "tls")));
  return word.empty() ? "smtps" : word;
}

std::optional<PushRequest> Mail(const PushChannel& channel, const PushMessage& message, std::int64_t nowMs,
                                TextLimit, std::string& error) {
  MailPush mail;
  mail.server = Trimmed(Field(channel, "server"));
  mail.tls = TlsWord(channel);
  if (mail.tls != "smtps" && mail.tls != "starttls" && mail.tls != "none") {
    error = Utf8ToGbk("加密方式只能是 smtps、starttls 或 none");
    return std::nullopt;
  }
  mail.port = std::atoi(Field(channel, "port").c_str());
  if (mail.port <= 0) mail.port = mail.tls == "smtps" ? 465 : 587;
  mail.user = Field(channel, "user");
  mail.password = Field(channel, "password");
  mail.from = HeaderValue(Field(channel, "from"));
  mail.to = Field(channel, "to");
  mail.cafile = Field(channel, "cafile");
  std::string to;
  for (const std::string& address : Addresses(mail.to)) to += (to.empty() ? "" : ", ") + address;
  mail.mail = "From: <" + mail.from + ">\r\nTo: " + to +
              "\r\nSubject: " + EncodedWords(PushCaption(message)) + "\r\nDate: " + MailDate(nowMs) +
              "\r\nMessage-ID: " + MessageId(nowMs, mail.from) +
              "\r\nMIME-Version: 1.0\r\nContent-Type: text/plain; charset=UTF-8\r\n"
              "Content-Transfer-Encoding: base64\r\n\r\n" +
              MailBody(PushBody(message) + "\n");
  return PushRequest{std::move(mail)};
}

// ---- The HTTP kinds

std::optional<PushRequest> Webhook(const PushChannel& channel, const PushMessage& message, std::int64_t,
                                   TextLimit, std::string&) {
  return Http(Field(channel, "url"), {kJson}, WebhookBody(message));
}

std::optional<PushRequest> ServerChan(const PushChannel& channel, const PushMessage& message, std::int64_t,
                                      TextLimit limit, std::string&) {
  // The key in the address; title (32 characters at most) and desp (Markdown) in a form.
  const std::string title = CutText(PushCaption(message), 32, {32, false});
  return Http(TrimmedEnd(Field(channel, "server")) + "/" + Field(channel, "key") + ".send",
              {"Content-Type: application/x-www-form-urlencoded"},
              "title=" + UrlEncoded(title) + "&desp=" + UrlEncoded(PushBody(message, limit, kMarkdown)));
}

std::optional<PushRequest> PushPlus(const PushChannel& channel, const PushMessage& message, std::int64_t,
                                    TextLimit limit, std::string&) {
  // The txt template shows the content as plain text.
  return Http(Field(channel, "url"), {kJson},
              Dump(Json{{"token", Field(channel, "token")},
                        {"title", PushCaption(message)},
                        {"content", PushBody(message, limit)},
                        {"template", "txt"}}));
}

std::optional<PushRequest> DingTalk(const PushChannel& channel, const PushMessage& message,
                                    std::int64_t nowMs, TextLimit limit, std::string&) {
  std::string url = Field(channel, "url");
  const std::string secret = Field(channel, "secret");
  if (!secret.empty()) {
    // 加签: HMAC-SHA256 of "timestamp\nsecret" keyed by the secret, base64, then URL-encoded.
    const std::string timestamp = std::to_string(nowMs);
    const std::string sign = UrlEncoded(Base64(HmacSha256(secret, timestamp + "\n" + secret)));
    url += std::string(url.find('?') == std::string::npos ? "?" : "&") + "timestamp=" + timestamp +
           "&sign=" + sign;
  }
  // A text message mentions nobody unless its "at" says so.
  return Http(url, {kJson},
              Dump(Json{{"msgtype", "text"}, {"text", {{"content", CaptionAndBody(message, limit)}}}}));
}

std::optional<PushRequest> Feishu(const PushChannel& channel, const PushMessage& message, std::int64_t nowMs,
                                  TextLimit limit, std::string&) {
  Json body;
  const std::string secret = Field(channel, "secret");
  if (!secret.empty()) {
    // The signature is keyed by "timestamp\nsecret" over an empty message; the time in seconds.
    const std::string timestamp = std::to_string(nowMs / 1000);
    body["timestamp"] = timestamp;
    body["sign"] = Base64(HmacSha256(timestamp + "\n" + secret, ""));
  }
  // A rich-text message of text elements: a text message would read <at user_id="all"> in a title as a
  // mention of everyone, a text element never does.
  Json lines = Json::array();
  const std::string text = PushBody(message, limit);
  for (std::size_t at = 0; at <= text.size();) {
    std::size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    lines.push_back(Json::array({Json{{"tag", "text"}, {"text", text.substr(at, end - at)}}}));
    at = end + 1;
  }
  body["msg_type"] = "post";
  body["content"] = {{"post", {{"zh_cn", {{"title", PushCaption(message)}, {"content", std::move(lines)}}}}}};
  return Http(Field(channel, "url"), {kJson}, Dump(body));
}

std::optional<PushRequest> WeCom(const PushChannel& channel, const PushMessage& message, std::int64_t,
                                 TextLimit limit, std::string&) {
  return Http(Field(channel, "url"), {kJson},
              Dump(Json{{"msgtype", "text"}, {"text", {{"content", CaptionAndBody(message, limit)}}}}));
}

std::optional<PushRequest> Bark(const PushChannel& channel, const PushMessage& message, std::int64_t,
                                TextLimit limit, std::string&) {
  Json body{{"device_key", Field(channel, "key")},
            {"title", PushCaption(message)},
            {"body", PushBody(message, limit)},
            {"group", "Quillwatch"}};
  if (message.listed.size() == 1 && !message.listed.front().url.empty())
    body["url"] = message.listed.front().url;
  return Http(TrimmedEnd(Field(channel, "server")) + "/push", {kJson}, Dump(body));
}

std::optional<PushRequest> Ntfy(const PushChannel& channel, const PushMessage& message, std::int64_t,
                                TextLimit limit, std::string&) {
  // Published as JSON to the server's root, so the Chinese title needs no header encoding; without
  // "markdown" the message is plain text.
  std::vector<std::string> headers{kJson};
  if (!Field(channel, "token").empty()) headers.push_back("Authorization: Bearer " + Field(channel, "token"));
  Json body{{"topic", Field(channel, "topic")},
            {"title", PushCaption(message)},
            {"message", PushBody(message, limit)}};
  if (message.listed.size() == 1 && !message.listed.front().url.empty())
    body["click"] = message.listed.front().url;
  return Http(TrimmedEnd(Field(channel, "server")) + "/", std::move(headers), Dump(body));
}

std::optional<PushRequest> Gotify(const PushChannel& channel, const PushMessage& message, std::int64_t,
                                  TextLimit limit, std::string&) {
  return Http(
      TrimmedEnd(Field(channel, "server")) + "/message", {kJson, "X-Gotify-Key: " + Field(channel, "token")},
      Dump(Json{{"title", PushCaption(message)}, {"message", PushBody(message, limit)}, {"priority", 5}}));
}

std::optional<PushRequest> Telegram(const PushChannel& channel, const PushMessage& message, std::int64_t,
                                    TextLimit limit, std::string&) {
  // Without parse_mode the text is plain.
  return Http(TrimmedEnd(Field(channel, "server")) + "/bot" + Field(channel, "token") + "/sendMessage",
              {kJson},
              Dump(Json{{"chat_id", Field(channel, "chat_id")},
                        {"text", CaptionAndBody(message, limit)},
                        {"disable_web_page_preview", true}}));
}

std::optional<PushRequest> Discord(const PushChannel& channel, const PushMessage& message, std::int64_t,
                                   TextLimit limit, std::string&) {
  // No title may mention @everyone, a role or a user.
  return Http(Field(channel, "url"), {kJson},
              Dump(Json{{"content", CaptionAndBody(message, limit, kDiscord)},
                        {"allowed_mentions", {{"parse", Json::array()}}}}));
}

std::optional<PushRequest> Slack(const PushChannel& channel, const PushMessage& message, std::int64_t,
                                 TextLimit limit, std::string&) {
  return Http(Field(channel, "url"), {kJson},
              Dump(Json{{"text", CaptionAndBody(message, limit, kSlack)}, {"mrkdwn", false}}));
}

PushField F(std::string key, std::string_view caption, std::string preset = {}, bool secret = false,
            bool optional = false) {
  return {std::move(key), Utf8ToGbk(caption), std::move(preset), secret, optional, {}};
}

constexpr bool kSecret = true;
constexpr bool kOptional = true;

// The service addresses are presets of a new channel's fields, from the one table in push_presets.cpp: the
// channel's window shows them and the user keeps or changes them before anything is sent. Nothing else in the
// program reaches for a service of its own accord. Limits, codes and rates are the services' documented ones.
std::vector<PushKind> MakeKinds() {
  PushField tls = F("tls", "加密方式", "smtps", false, kOptional);
  tls.choices = {"smtps", "starttls", "none"};
  return {
      {"mail",
       Utf8ToGbk("邮件"),
       {F("server", "SMTP 服务器"), F("port", "端口", "465", false, kOptional), tls,
        F("user", "用户名", "", false, kOptional), F("password", "密码或授权码", "", kSecret, kOptional),
        F("from", "发件人"), F("to", "收件人"), F("cafile", "CA 证书文件（可不填）", "", false, kOptional)},
       &Mail,
       {},
       0,
       nullptr,
       0,
       {},
       {},
       &JudgeMail},
      // Server酱: desp takes 32 KB.
      {"serverchan",
       Utf8ToGbk("Server酱"),
       {F("server", "服务地址", PresetAddress("serverchan", "server")), F("key", "SendKey", "", kSecret)},
       &ServerChan,
       {30000, true},
       0,
       "code",
       0},
      // pushplus: its codes for a token, an account or an address it will not serve.
      {"pushplus",
       Utf8ToGbk("PushPlus"),
       {F("url", "服务地址", PresetAddress("pushplus", "url")), F("token", "token", "", kSecret)},
       &PushPlus,
       {10000, false},
       0,
       "code",
       200,
       {401, 403, 805, 888, 900, 903, 905, 999}},
      // 钉钉: 20 messages a minute; its codes for a robot's security check (keywords, signature, addresses)
      // and for a robot, token or group that is gone.
      {"dingtalk",
       Utf8ToGbk("钉钉机器人"),
       {F("url", "Webhook 地址", PresetAddress("dingtalk", "url"), kSecret),
        F("secret", "加签密钥（可不填）", "", kSecret, kOptional)},
       &DingTalk,
       {18000, true},
       0,
       "errcode",
       0,
       {300001, 300005, 310000, 400013, 400101, 400102, 400105, 400106, 430101, 430102, 430103, 430104},
       3000ms},
      // 飞书: a request of 20 KB at most, 5 a second and 100 a minute.
      {"feishu",
       Utf8ToGbk("飞书机器人"),
       {F("url", "Webhook 地址", PresetAddress("feishu", "url"), kSecret),
        F("secret", "签名密钥（可不填）", "", kSecret, kOptional)},
       &Feishu,
       {18000, true},
       20000,
       "code",
       0,
       {9499, 19001, 19021, 19022, 19024},
       600ms},
      // 企业微信: 2,048 bytes of text, 20 messages a minute.
      {"wecom",
       Utf8ToGbk("企业微信机器人"),
       {F("url", "Webhook 地址", PresetAddress("wecom", "url"), kSecret)},
       &WeCom,
       {2048, true},
       0,
       "errcode",
       0,
       {40008, 40058, 44004, 93000, 93004},
       3000ms},
      {"bark",
       Utf8ToGbk("Bark"),
       {F("server", "服务地址", PresetAddress("bark", "server")), F("key", "设备 Key", "", kSecret)},
       &Bark,
       {3000, true},
       0,
       "code",
       200,
       {400}},
      // ntfy: a longer message becomes an attachment.
      {"ntfy",
       Utf8ToGbk("ntfy"),
       {F("server", "服务地址", PresetAddress("ntfy", "server")), F("topic", "主题", "", kSecret),
        F("token", "访问令牌（可不填）", "", kSecret, kOptional)},
       &Ntfy,
       {4000, true}},
      {"gotify",
       Utf8ToGbk("Gotify"),
       {F("server", "服务地址"), F("token", "应用令牌", "", kSecret)},
       &Gotify,
       {10000, false}},
      // Telegram: 4,096 characters; 20 messages a minute to a group.
      {"telegram",
       Utf8ToGbk("Telegram 机器人"),
       {F("server", "服务地址", PresetAddress("telegram", "server")), F("token", "机器人令牌", "", kSecret),
        F("chat_id", "chat_id")},
       &Telegram,
       {4096, false, true},
       0,
       "ok",
       1,
       {},
       3000ms},
      // Discord: 2,000 characters of content.
      {"discord",
       Utf8ToGbk("Discord Webhook"),
       {F("url", "Webhook 地址", "", kSecret)},
       &Discord,
       {2000, false, true}},
      // Slack: one message a second.
      {"slack",
       Utf8ToGbk("Slack Webhook"),
       {F("url", "Webhook 地址", "", kSecret)},
       &Slack,
       {4000, false},
       0,
       nullptr,
       0,
       {},
       1000ms},
      {"webhook", Utf8ToGbk("通用 Webhook"), {F("url", "地址", "", kSecret)}, &Webhook},
  };
}

std::size_t RequestBytes(const PushRequest& request) {
  const HttpPush* http = std::get_if<HttpPush>(&request);
  return http != nullptr ? http->body.size() : 0;
}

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

std::string CheckPushChannel(const PushChannel& channel) {
  const PushKind* kind = FindPushKind(channel.kind);
  if (kind == nullptr) return Utf8ToGbk("未知的推送渠道类型：") + Utf8ToGbk(channel.kind);
  for (const PushField& field : kind->fields) {
    if (field.choices.empty()) continue;
    const std::string value = Lower(Trimmed(ConfigText(channel.config, field.key)));
    if (value.empty() && !field.preset.empty()) continue;
    if (std::find(field.choices.begin(), field.choices.end(), value) != field.choices.end()) continue;
    std::string words;
    for (const std::string& choice : field.choices) words += (words.empty() ? "" : Utf8ToGbk("、")) + choice;
    return field.caption + Utf8ToGbk("只能是 ") + words;
  }
  return {};
}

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
  const PushKind* kind = FindPushKind(channel.kind);
  if (kind == nullptr) {
    error = Utf8ToGbk("未知的推送渠道类型：") + Utf8ToGbk(channel.kind);
    return std::nullopt;
  }
  for (const PushField& f : kind->fields) {
    if (!f.optional && Trimmed(ConfigText(channel.config, f.key.c_str())).empty()) {
      error = Utf8ToGbk("推送渠道缺少设置：") + f.caption;
      return std::nullopt;
    }
  }
  // A service that limits the whole request is asked with less text until the request fits: escaping may
  // make the request far longer than its text.
  TextLimit limit = kind->text;
  for (int attempt = 0;; ++attempt) {
    std::optional<PushRequest> request = kind->build(channel, message, nowMs, limit, error);
    if (!request || kind->requestBytes == 0) return request;
    const std::size_t size = RequestBytes(*request);
    if (size <= kind->requestBytes || limit.units <= 1 || attempt == 16) return request;
    const std::size_t over = size - kind->requestBytes;
    limit.units = limit.units > over + 1 ? limit.units - std::max(over, limit.units / 16) : 1;
  }
}

PushVerdict JudgeAnswer(const std::string& kindName, const PushAnswer& answer) {
  const PushKind* kind = FindPushKind(kindName);
  if (kind != nullptr && kind->judge != nullptr) return kind->judge(answer);
  if (!answer.answered) return PushVerdict::kRetry;
  const long status = answer.status;
  if (status == 408 || status == 429 || status >= 500) return PushVerdict::kRetry;
  // No redirect is followed: an address that moved is the user's to mend, as any other refusal.
  if (status < 200 || status > 299) return PushVerdict::kFinal;
  if (kind == nullptr || kind->codeField == nullptr) return PushVerdict::kDelivered;
  const nlohmann::json body = nlohmann::json::parse(answer.body, nullptr, false);
  if (!body.is_object() || !body.contains(kind->codeField)) return PushVerdict::kDelivered;
  const nlohmann::json& code = body[kind->codeField];
  if (code.is_boolean())
    return code.get<bool>() == (kind->ok != 0) ? PushVerdict::kDelivered : PushVerdict::kRetry;
  if (!code.is_number_integer()) return PushVerdict::kDelivered;
  const long long value = code.get<long long>();
  if (value == kind->ok) return PushVerdict::kDelivered;
  return std::find(kind->permanent.begin(), kind->permanent.end(), value) != kind->permanent.end()
             ? PushVerdict::kFinal
             : PushVerdict::kRetry;
}

std::string AnswerSummary(const PushAnswer& answer, const std::vector<std::string>& secrets) {
  std::string said = answer.answered ? answer.body : answer.error;
  for (char& c : said) {
    if (c == '\r' || c == '\n') c = ' ';
  }
  if (answer.answered && !answer.body.starts_with("SMTP ")) {
    said = said.empty() ? "HTTP " + std::to_string(answer.status)
                        : "HTTP " + std::to_string(answer.status) + " " + said;
  } else if (!answer.answered && answer.status >= 400) {
    said = "SMTP " + std::to_string(answer.status) + " " + said;
  }
  // Hidden whole before anything is cut, so that no start of a key is left; a character is never cut.
  said = HideSecrets(std::move(said), secrets);
  constexpr std::size_t kShown = 200;
  if (TextSize(said, {}) > kShown) said = CutText(said, kShown, {kShown, false});
  return Utf8ToGbk(said);
}

}  // namespace qw
