// Every kind against a receiver of its own on loopback: the request each service documents (method, path,
// headers, body, signature) and how its answer is read.
#include "push/push_kinds.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <functional>
#include <nlohmann/json.hpp>
#include <regex>

#include "support/http_test_server.h"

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
         EXPECT_EQ(b["msg_type"], "text");
         textHas(b["content"]["text"]);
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
       [&](const std::string& body) { textHas(json::parse(body)["content"]); }},
      {"slack",
       R"({"url":"{base}/services/T/B/X"})",
       "POST /services/T/B/X HTTP/1.1",
       {"Content-Type: application/json"},
       [&](const std::string& body) { textHas(json::parse(body)["text"]); }},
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
    const PushAnswer answer = PostHttp(request->http, {});
    ASSERT_TRUE(answer.answered) << answer.error;
    EXPECT_TRUE(PushAccepted(c.kind, answer));
    ASSERT_EQ(server.Requests().size(), before + 1);
    const Request got = Split(server.Requests().back().raw);
    EXPECT_EQ(got.line, c.requestLine);
    for (const std::string& header : c.headers)
      EXPECT_NE(got.headers.find(header), std::string::npos) << got.headers;
    c.checkBody(got.body);
  }
}

TEST(PushKindsTest, AnswersAreReadAsTheirServicesMeanThem) {
  struct Case {
    const char* kind;
    long status;
    const char* body;
    bool accepted;
  };
  const Case cases[] = {
      {"webhook", 204, "", true},
      {"webhook", 500, "", false},
      {"dingtalk", 200, R"({"errcode":0,"errmsg":"ok"})", true},
      {"dingtalk", 200, R"({"errcode":310000,"errmsg":"sign not match"})", false},
      {"feishu", 200, R"({"code":19021,"msg":"sign match fail"})", false},
      {"serverchan", 200, R"({"code":0,"message":""})", true},
      {"serverchan", 200, R"({"code":40001,"message":"bad pushkey"})", false},
      {"pushplus", 200, R"({"code":999,"msg":"token invalid"})", false},
      {"wecom", 200, R"({"errcode":93000,"errmsg":"invalid webhook url"})", false},
      {"bark", 200, R"({"code":400,"message":"failed to get device token"})", false},
      {"telegram", 200, R"({"ok":false,"description":"chat not found"})", false},
      {"telegram", 200, R"({"ok":true,"result":{}})", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.kind) + " " + c.body);
    PushAnswer answer;
    answer.answered = true;
    answer.status = c.status;
    answer.body = c.body;
    EXPECT_EQ(PushAccepted(c.kind, answer), c.accepted);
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
