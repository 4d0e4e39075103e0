// Every kind against a receiver of its own on loopback: the request each service documents (method, path,
// headers, body, signature), how its answer is read, hostile titles reaching each service as plain text
// within its limit, and the answers shown without a secret.
#include "push/push_kinds.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <functional>
#include <nlohmann/json.hpp>
#include <regex>

#include "support/http_test_server.h"
#include "text/encoding.h"

namespace qw {
namespace {

using nlohmann::json;

struct Request {
  std::string line, headers, body;
};

Request Split(const std::string& raw) {
  Request r;
  const std::size_t lineEnd = raw.find("\r\n");
  const std::size_t headEnd = raw.find("\r\n\r\n");
  r.line = raw.substr(0, lineEnd);
  r.headers = raw.substr(lineEnd + 2, headEnd - lineEnd);
  r.body = raw.substr(headEnd + 4);
  return r;
}

std::string Replace(std::string text, const std::string& what, const std::string& with) {
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + with.size())) {
    text.replace(at, what.size(), with);
  }
  return text;
}

// HMAC-SHA256 in base64, made here with OpenSSL's one-shot form.
std::string SignBase64(const std::string& key, const std::string& message) {
  unsigned char digest[32];
  unsigned int length = 0;
  HMAC(EVP_sha256(), key.data(), static_cast<int>(key.size()),
       reinterpret_cast<const unsigned char*>(message.data()), message.size(), digest, &length);
  unsigned char out[64] = {};
  EVP_EncodeBlock(out, digest, static_cast<int>(length));
  return reinterpret_cast<char*>(out);
}

PushMessage Sample() {
  PushMessage message;
  message.Add({"论坛", "演唱会门票转让", "http://bbs.example/t/1", "门票"});
  message.Add({"论坛", "二手相机", "http://bbs.example/t/2", ""});
  return message;
}

constexpr std::int64_t kNowMs = 1'700'000'000'123;

TEST(PushKindsTest, EachKindSendsWhatItsServiceDocuments) {
  struct Case {
    const char* kind;
    std::string config;  // {base} is the receiver's address
    std::string requestLine;
    std::vector<std::string> headers;
    std::function<void(const std::string& body)> checkBody;
  };
  const auto textHas = [](const std::string& text) {
    EXPECT_TRUE(text.starts_with("发现 2 篇新文章\n")) << text;
    EXPECT_NE(text.find("论坛：演唱会门票转让（关注词：门票）\nhttp://bbs.example/t/1"), std::string::npos)
        << text;
  };
  const Case cases[] = {
      {"webhook",
       R"({"url":"{base}/hook/abc"})",
       "POST /hook/abc HTTP/1.1",
       {"Content-Type: application/json"},
       [](const std::string& body) {
         const json b = json::parse(body);
         EXPECT_EQ(b["caption"], "发现 2 篇新文章");
         EXPECT_EQ(b["articles"][0]["keyword"], "门票");
         EXPECT_EQ(b["articles"][1]["url"], "http://bbs.example/t/2");
         EXPECT_EQ(b["more"], 0);
       }},
      {"serverchan",
       R"({"server":"{base}/","key":"SCT123key"})",
       "POST /SCT123key.send HTTP/1.1",
       {"Content-Type: application/x-www-form-urlencoded"},
       [](const std::string& body) {
         EXPECT_TRUE(body.starts_with("title=%E5%8F%91%E7%8E%B0%202%20")) << body;
         EXPECT_NE(body.find("&desp=%E8%AE%BA%E5%9D%9B"), std::string::npos) << body;
         // Markdown shows lines only when an empty line stands between them.
         EXPECT_NE(body.find("%0A%0A%3Chttp%3A%2F%2Fbbs.example%2Ft%2F1%3E%0A%0A"), std::string::npos)
             << body;
       }},
      {"pushplus",
       R"({"url":"{base}/send","token":"tok"})",
       "POST /send HTTP/1.1",
       {"Content-Type: application/json"},
       [](const std::string& body) {
         const json b = json::parse(body);
         EXPECT_EQ(b["token"], "tok");
         EXPECT_EQ(b["title"], "发现 2 篇新文章");
         EXPECT_NE(b["content"].get<std::string>().find("二手相机"), std::string::npos);
       }},
      {"dingtalk",
       R"({"url":"{base}/robot/send?access_token=t0k","secret":"SECabc"})",
       "POST /robot/send?access_token=t0k&timestamp=1700000000123&sign=" +
           Replace(Replace(Replace(SignBase64("SECabc", "1700000000123\nSECabc"), "+", "%2B"), "/", "%2F"),
                   "=", "%3D") +
           " HTTP/1.1",
       {"Content-Type: application/json"},
       [&](const std::string& body) {
         const json b = json::parse(body);
         EXPECT_EQ(b["msgtype"], "text");
         textHas(b["text"]["content"]);
       }},
      {"feishu",
       R"({"url":"{base}/open-apis/bot/v2/hook/h00k","secret":"fsec"})",
       "POST /open-apis/bot/v2/hook/h00k HTTP/1.1",
       {"Content-Type: application/json"},
       [&](const std::string& body) {
         const json b = json::parse(body);
         EXPECT_EQ(b["timestamp"], "1700000000");
         EXPECT_EQ(b["sign"], SignBase64("1700000000\nfsec", ""));
         EXPECT_EQ(b["msg_type"], "post");
         const json& post = b["content"]["post"]["zh_cn"];
         EXPECT_EQ(post["title"], "发现 2 篇新文章");
         EXPECT_EQ(post["content"][0][0],
                   (json{{"tag", "text"}, {"text", "论坛：演唱会门票转让（关注词：门票）"}}));
         EXPECT_EQ(post["content"][1][0]["text"], "http://bbs.example/t/1");
       }},
      {"wecom",
       R"({"url":"{base}/cgi-bin/webhook/send?key=k3y"})",
       "POST /cgi-bin/webhook/send?key=k3y HTTP/1.1",
       {"Content-Type: application/json"},
       [&](const std::string& body) {
         const json b = json::parse(body);
         EXPECT_EQ(b["msgtype"], "text");
         textHas(b["text"]["content"]);
       }},
      {"bark",
       R"({"server":"{base}","key":"devkey"})",
       "POST /push HTTP/1.1",
       {"Content-Type: application/json"},
       [](const std::string& body) {
         const json b = json::parse(body);
         EXPECT_EQ(b["device_key"], "devkey");
         EXPECT_EQ(b["title"], "发现 2 篇新文章");
         EXPECT_TRUE(b["body"].get<std::string>().starts_with("论坛：演唱会门票转让"));
       }},
      {"ntfy",
       R"({"server":"{base}","topic":"qw-topic","token":"tk_1"})",
       "POST / HTTP/1.1",
       {"Content-Type: application/json", "Authorization: Bearer tk_1"},
       [](const std::string& body) {
         const json b = json::parse(body);
         EXPECT_EQ(b["topic"], "qw-topic");
         EXPECT_EQ(b["title"], "发现 2 篇新文章");
         EXPECT_NE(b["message"].get<std::string>().find("http://bbs.example/t/2"), std::string::npos);
       }},
      {"gotify",
       R"({"server":"{base}","token":"AppTok"})",
       "POST /message HTTP/1.1",
       {"X-Gotify-Key: AppTok"},
       [](const std::string& body) {
         const json b = json::parse(body);
         EXPECT_EQ(b["title"], "发现 2 篇新文章");
         EXPECT_EQ(b["priority"], 5);
       }},
      {"telegram",
       R"({"server":"{base}","token":"123:abc","chat_id":"-1001"})",
       "POST /bot123:abc/sendMessage HTTP/1.1",
       {"Content-Type: application/json"},
       [&](const std::string& body) {
         const json b = json::parse(body);
         EXPECT_EQ(b["chat_id"], "-1001");
         textHas(b["text"]);
       }},
      {"discord",
       R"({"url":"{base}/api/webhooks/1/x"})",
       "POST /api/webhooks/1/x HTTP/1.1",
       {"Content-Type: application/json"},
       [&](const std::string& body) {
         const json b = json::parse(body);
         EXPECT_EQ(b["allowed_mentions"], (json{{"parse", json::array()}}));
         EXPECT_NE(b["content"].get<std::string>().find(
                       "论坛：演唱会门票转让（关注词：门票）\n<http://bbs.example/t/1>"),
                   std::string::npos)
             << b["content"];
       }},
      {"slack",
       R"({"url":"{base}/services/T/B/X"})",
       "POST /services/T/B/X HTTP/1.1",
       {"Content-Type: application/json"},
       [&](const std::string& body) {
         const json b = json::parse(body);
         EXPECT_EQ(b["mrkdwn"], false);
         textHas(b["text"]);
       }},
  };
  test::HttpTestServer server([](const test::ReceivedRequest&) { return test::MakeResponse(200, "{}"); });
  const std::string base = server.Url("");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    const PushChannel channel{1, c.kind, "x", Replace(c.config, "{base}", base), true, false};
    std::string error;
    const std::optional<PushRequest> request = BuildPushRequest(channel, Sample(), kNowMs, error);
    ASSERT_TRUE(request) << error;
    const std::size_t before = server.Requests().size();
    const PushAnswer answer = Send(*request, {});
    ASSERT_TRUE(answer.answered) << answer.error;
    EXPECT_EQ(JudgeAnswer(c.kind, answer), PushVerdict::kDelivered);
    ASSERT_EQ(server.Requests().size(), before + 1);
    const Request got = Split(server.Requests().back().raw);
    EXPECT_EQ(got.line, c.requestLine);
    for (const std::string& header : c.headers)
      EXPECT_NE(got.headers.find(header), std::string::npos) << got.headers;
    c.checkBody(got.body);
  }
}

TEST(PushKindsTest, AnswersAreReadAsTheirServicesMeanThem) {
  constexpr PushVerdict kTaken = PushVerdict::kDelivered, kAgain = PushVerdict::kRetry,
                        kNever = PushVerdict::kFinal;
  struct Case {
    const char* kind;
    bool answered;
    long status;
    const char* body;
    PushVerdict verdict;
  };
  const Case cases[] = {
      {"webhook", true, 204, "", kTaken},
      {"webhook", false, 0, "", kAgain},  // not reached, timed out
      {"webhook", true, 500, "", kAgain},
      {"webhook", true, 408, "", kAgain},
      {"webhook", true, 429, "", kAgain},
      {"webhook", true, 400, "", kNever},
      {"webhook", true, 404, "", kNever},
      {"webhook", true, 301, "", kNever},
      {"dingtalk", true, 200, R"({"errcode":0,"errmsg":"ok"})", kTaken},
      {"dingtalk", true, 200, R"({"errcode":310000,"errmsg":"keywords not in content"})", kNever},
      {"dingtalk", true, 200, R"({"errcode":130101,"errmsg":"send too fast"})", kAgain},
      {"feishu", true, 200, R"({"code":19021,"msg":"sign match fail"})", kNever},
      {"feishu", true, 200, R"({"code":11232,"msg":"frequency limited"})", kAgain},
      {"serverchan", true, 200, R"({"code":0,"message":""})", kTaken},
      {"serverchan", true, 200, R"({"code":40001,"message":"bad pushkey"})", kAgain},
      {"pushplus", true, 200, R"({"code":903,"msg":"无效的用户令牌"})", kNever},
      {"pushplus", true, 200, R"({"code":500,"msg":"系统异常"})", kAgain},
      {"wecom", true, 200, R"({"errcode":93000,"errmsg":"invalid webhook url"})", kNever},
      {"wecom", true, 200, R"({"errcode":45009,"errmsg":"api freq out of limit"})", kAgain},
      {"bark", true, 200, R"({"code":400,"message":"failed to get device token"})", kNever},
      {"telegram", true, 200, R"({"ok":false,"description":"chat not found"})", kAgain},
      {"telegram", true, 200, R"({"ok":true,"result":{}})", kTaken},
      {"mail", true, 250, "SMTP 250", kTaken},
      {"mail", false, 535, "", kNever},  // the login refused
      {"mail", false, 451, "", kAgain},
      {"mail", false, 0, "", kAgain},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.kind) + " " + std::to_string(c.status) + " " + c.body);
    PushAnswer answer;
    answer.answered = c.answered;
    answer.status = c.status;
    answer.body = c.body;
    EXPECT_EQ(JudgeAnswer(c.kind, answer), c.verdict);
  }
}

// A title reaches every service as plain text by that service's own rules: no mention of everyone, no
// masked link, no markup; and every body stays within the service's limit as the service measures it, after
// escaping (飞书's 20 KB on the whole request sent).
TEST(PushKindsTest, HostileTitlesReachEachServiceAsPlainTextWithinItsLimit) {
  const std::vector<std::string> titles = {
      "@everyone @here 紧急",
      "<!channel> <!here> 全体注意",
      R"(<at user_id="all">所有人</at> 看这里)",
      "[点我](http://evil.example/x) 领取",
      "Tom & Jerry <b>粗体</b> *星* _斜_ `码` ~删~ # 标题",
      std::string(5000, '"'),
      [] {
        std::string t;
        for (int i = 0; i < 600; ++i) t += "演唱会😀[x]";
        return t;
      }(),
  };
  PushMessage message;
  for (int i = 0; i < 25; ++i)
    message.Add(
        {"论坛", titles[i % titles.size()], "http://bbs.example/t/" + std::to_string(i) + "?a=1&b=<2>", ""});
  // Each kind's text as the service reads it, and its limit.
  const auto field = [](const std::string& body, const std::vector<std::string>& path) {
    json at = json::parse(body);
    for (const std::string& key : path) at = at[key];
    return at.get<std::string>();
  };
  for (const PushKind& kind : PushKinds()) {
    if (kind.kind == "mail" || kind.kind == "webhook") continue;
    SCOPED_TRACE(kind.kind);
    const PushChannel channel{1,
                              kind.kind,
                              "x",
                              R"({"url":"http://127.0.0.1:9/k","server":"http://127.0.0.1:9","key":"k",)"
                              R"("token":"t","topic":"t","chat_id":"1"})",
                              true,
                              false};
    std::string error;
    const std::optional<PushRequest> request = BuildPushRequest(channel, message, kNowMs, error);
    ASSERT_TRUE(request) << error;
    const std::string& body = std::get<HttpPush>(*request).body;
    std::string text;
    if (kind.kind == "serverchan") {
      const std::size_t desp = body.find("&desp=");
      std::string title = body.substr(6, desp - 6);
      text = body.substr(desp + 6);
      for (std::string* part : {&title, &text}) {
        std::string decoded;
        for (std::size_t i = 0; i < part->size(); ++i) {
          decoded += (*part)[i] == '%' ? static_cast<char>(std::stoi(part->substr(i + 1, 2), nullptr, 16))
                                       : (*part)[i];
          if ((*part)[i] == '%') i += 2;
        }
        *part = decoded;
      }
      EXPECT_LE(TextSize(title, {32, false}), 32u);
      // Markdown: the link and the markup stay text.
      EXPECT_EQ(text.find("[点我]("), std::string::npos);
      EXPECT_EQ(text.find("<at"), std::string::npos);
      EXPECT_EQ(text.find("<b>"), std::string::npos);
    } else if (kind.kind == "feishu") {
      EXPECT_LE(body.size(), kind.requestBytes);
      const json b = json::parse(body);
      EXPECT_EQ(b["msg_type"], "post");
      for (const json& line : b["content"]["post"]["zh_cn"]["content"])
        for (const json& element : line) EXPECT_EQ(element["tag"], "text");
      continue;
    } else if (kind.kind == "discord") {
      text = field(body, {"content"});
      EXPECT_EQ(json::parse(body)["allowed_mentions"]["parse"], json::array());
      EXPECT_EQ(text.find("[点我]("), std::string::npos);
      EXPECT_EQ(text.find("<b>"), std::string::npos);
    } else if (kind.kind == "slack") {
      text = field(body, {"text"});
      EXPECT_EQ(text.find('<'), std::string::npos) << text.substr(0, 200);
      for (std::size_t at = text.find('&'); at != std::string::npos; at = text.find('&', at + 1))
        EXPECT_TRUE(text.compare(at, 5, "&amp;") == 0 || text.compare(at, 4, "&lt;") == 0 ||
                    text.compare(at, 4, "&gt;") == 0);
    } else if (kind.kind == "dingtalk" || kind.kind == "wecom") {
      text = field(body, {"text", "content"});
      EXPECT_FALSE(json::parse(body).contains("at"));
    } else if (kind.kind == "telegram") {
      text = field(body, {"text"});
      EXPECT_FALSE(json::parse(body).contains("parse_mode"));
    } else if (kind.kind == "pushplus") {
      text = field(body, {"content"});
      EXPECT_EQ(json::parse(body)["template"], "txt");
    } else if (kind.kind == "bark") {
      text = field(body, {"body"});
    } else {
      text = field(body, {"message"});  // ntfy, gotify
      EXPECT_FALSE(json::parse(body).contains("markdown"));
    }
    EXPECT_LE(TextSize(text, kind.text), kind.text.units);
    EXPECT_NE(text.find("……还有"), std::string::npos);
  }
}

// The service's answer is shown with the channel's secrets hidden whole before it is cut: no start of a key
// is left, and no piece of a longer secret survives a shorter one.
TEST(PushKindsTest, AnAnswerIsShownWithoutAnyPieceOfASecret) {
  const std::string key = "SCT9f8e7d6c5b4a3928171605";
  PushAnswer answer;
  answer.answered = true;
  answer.status = 400;
  answer.body = std::string(180, 'x') + " key " + key;
  const std::string shown = GbkToUtf8(AnswerSummary(answer, {key}));
  EXPECT_EQ(shown.find(key.substr(0, 6)), std::string::npos) << shown;
  EXPECT_TRUE(shown.starts_with("HTTP 400 xxx")) << shown;
  EXPECT_LE(TextSize(shown, {}), 200u);

  EXPECT_EQ(HideSecrets("refused k3y-lo and k3y-longer-secret", {"k3y-lo", "k3y-longer-secret"}),
            "refused *** and ***");
}

// 加密方式 takes smtps, starttls or none in any case, spaces around it aside; any other word is refused when
// the channel is saved and when it is sent, never taken as "in the clear".
TEST(PushKindsTest, OnlyTheThreeEncryptionWordsAreTaken) {
  struct Case {
    const char* tls;
    const char* sent;  // "" when refused
  };
  const Case cases[] = {
      {"smtps", "smtps"}, {" STARTTLS ", "starttls"}, {"None", "none"}, {"", "smtps"}, {"ssl", ""},
      {"TLS", ""},        {"starttls1", ""}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tls);
    const PushChannel channel{
        1,    "mail",
        "m",  MakeConfig({{"server", "127.0.0.1"}, {"from", "a@b"}, {"to", "c@d"}, {"tls", c.tls}}),
        true, false};
    std::string error;
    const std::optional<PushRequest> request = BuildPushRequest(channel, Sample(), kNowMs, error);
    EXPECT_EQ(CheckPushChannel(channel).empty(), *c.sent != '\0');
    ASSERT_EQ(request.has_value(), *c.sent != '\0') << GbkToUtf8(error);
    if (request) {
      EXPECT_EQ(std::get<MailPush>(*request).tls, c.sent);
    }
  }
}

TEST(PushKindsTest, AMissingFieldIsToldNotSent) {
  std::string error;
  EXPECT_FALSE(BuildPushRequest({1, "serverchan", "x", R"({"server":"http://127.0.0.1:9"})", true, false},
                                Sample(), kNowMs, error));
  EXPECT_FALSE(error.empty());
}

}  // namespace
}  // namespace qw
