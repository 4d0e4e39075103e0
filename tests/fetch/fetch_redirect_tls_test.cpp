// Redirects followed by hand and TLS with certificate checking, against local servers.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fetch/http_fetcher.h"
#include "support/fetch_request.h"
#include "support/http_test_server.h"
#include "support/system_facilities.h"
#include "text/encoding.h"

namespace qw {
namespace {

using test::HttpTestServer;
using test::MakeResponse;
using test::ReceivedRequest;
using test::Request;
using test::TlsIdentity;

// The request line is everything before the first CRLF. With no CRLF, find gives npos and substr
// returns the whole text.
std::string RequestLine(const ReceivedRequest& request) {
  return request.raw.substr(0, request.raw.find("\r\n"));
}

// The default body "moved" lets a test tell when the redirect response itself is handed back
// rather than the final page.
std::string Redirect(int status, const std::string& location, std::string_view body = "moved") {
  return MakeResponse(status, body, "Location: " + location);
}

// "b?x=1" resolves against /dir/a to /dir/b?x=1. The jar's cookie goes with both requests, and the
// final response's Set-Cookie replaces it.
TEST(FetchRedirectTest, FollowsRelativeLocationsUnlessToldNot) {
  HttpTestServer server([](const ReceivedRequest& request) {
    if (request.raw.starts_with("GET /dir/a ")) return Redirect(302, "b?x=1");
    return MakeResponse(200, "final", "Set-Cookie: s=2");
  });
  std::string jar = "s=1";
  FetchReply reply;
  EXPECT_EQ(FetchPage(Request(server.Url("/dir/a"), &jar), &reply), "final");
  EXPECT_TRUE(reply.responseHeaders->starts_with("HTTP/1.1 200 OK\r\n"));
  EXPECT_EQ(jar, "s=2");
  std::vector<ReceivedRequest> requests = server.Requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(RequestLine(requests[1]), "GET /dir/b?x=1 HTTP/1.1");
  EXPECT_NE(requests[1].raw.find("\r\nCookie: s=1\r\n"), std::string::npos);  // same host keeps it

  // With noRedirect the 302's own body and header block come back, and the server counts only one
  // more request, 3 in all.
  FetchRequest once = Request(server.Url("/dir/a"));
  once.noRedirect = true;
  EXPECT_EQ(FetchPage(once, &reply), "moved");
  EXPECT_TRUE(reply.responseHeaders->starts_with("HTTP/1.1 302 Found\r\n"));
  EXPECT_EQ(server.Requests().size(), 3u);
}

// method 1 is a POST. After 302 and 303 the follow-up is a GET with no body or Content-Length,
// while after 307 the POST and its body are sent again.
TEST(FetchRedirectTest, MethodAfterRedirectAsBrowsersDo) {
  HttpTestServer server([](const ReceivedRequest& request) {
    if (request.raw.starts_with("POST /303 ")) return Redirect(303, "/done");
    if (request.raw.starts_with("POST /302 ")) return Redirect(302, "/done");
    if (request.raw.starts_with("POST /307 ")) return Redirect(307, "/done");
    return MakeResponse(200, "done");
  });
  struct Case {
    const char* path;
    std::string followUp;  // request line and what ends the request
  };
  const Case cases[] = {
      {"/303", "GET /done HTTP/1.1"}, {"/302", "GET /done HTTP/1.1"}, {"/307", "POST /done HTTP/1.1"}};
  std::size_t seen = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    FetchRequest request = Request(server.Url(c.path));
    request.method = 1;
    request.postText = "k=v";
    EXPECT_EQ(FetchPage(request), "done");
    const std::vector<ReceivedRequest> requests = server.Requests();
    // Each case adds two requests, the original POST and its follow-up, to the server's running
    // list.
    ASSERT_EQ(requests.size(), seen += 2);
    EXPECT_EQ(RequestLine(requests.back()), c.followUp);
    const bool keepsBody = c.followUp.starts_with("POST");
    EXPECT_EQ(requests.back().raw.ends_with("Content-Length: 3\r\n\r\nk=v"), keepsBody);
    EXPECT_EQ(requests.back().raw.find("Content-Length") == std::string::npos, !keepsBody);
  }
}

TEST(FetchRedirectTest, CookieNeverGoesToAnotherHost) {
  HttpTestServer other([](const ReceivedRequest&) { return MakeResponse(200, "other"); });
  HttpTestServer first([&](const ReceivedRequest&) {
    return Redirect(301, "http://localhost:" + std::to_string(other.Port()) + "/x");
  });
  std::string jar = "secret=1";
  EXPECT_EQ(FetchPageText(first.Url("/"), jar, "u", "1"), "other");
  ASSERT_EQ(first.Requests().size(), 1u);
  ASSERT_EQ(other.Requests().size(), 1u);
  EXPECT_NE(first.Requests()[0].raw.find("Cookie: secret=1"), std::string::npos);
  EXPECT_EQ(other.Requests()[0].raw.find("Cookie"), std::string::npos) << other.Requests()[0].raw;
}

// maxRedirects 3 allows the first request plus three follows, 4 in all. The body of the last
// redirect is returned instead of an empty string.
TEST(FetchRedirectTest, LoopEndsAtTheLimitWithTheLastRedirect) {
  HttpTestServer server([](const ReceivedRequest&) { return Redirect(302, "/loop", "again"); });
  FetchLimits limits;
  limits.maxRedirects = 3;
  FetchReply reply;
  EXPECT_EQ(FetchPage(Request(server.Url("/loop")), &reply, limits), "again");
  EXPECT_EQ(server.Requests().size(), 4u);
}

// The two identities are built once for the whole suite in SetUpTestSuite and shared by every test
// through static pointers, then deleted in TearDownTestSuite.
class FetchTlsTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    signed_ = new TlsIdentity(TlsIdentity::SignedByTestCa());
    selfSigned_ = new TlsIdentity(TlsIdentity::SelfSigned());
  }
  static void TearDownTestSuite() {
    delete signed_;
    delete selfSigned_;
  }
  // Limits whose CA file is the test CA behind signed_. A certificate verifies only if that CA
  // signed it, so selfSigned_ fails under them.
  static FetchLimits Trusting() {
    FetchLimits limits;
    limits.caFile = signed_->caFile;
    return limits;
  }
  static TlsIdentity* signed_;
  static TlsIdentity* selfSigned_;
};
TlsIdentity* FetchTlsTest::signed_ = nullptr;
TlsIdentity* FetchTlsTest::selfSigned_ = nullptr;

TEST_F(FetchTlsTest, TrustedCertificateGivesThePage) {
  HttpTestServer server([](const ReceivedRequest&) { return MakeResponse(200, "secure"); }, *signed_);
  ASSERT_TRUE(server.Url("/").starts_with("https://"));
  EXPECT_EQ(FetchPage(Request(server.Url("/s?q=1")), nullptr, Trusting()), "secure");
  ASSERT_EQ(server.Requests().size(), 1u);
  EXPECT_EQ(RequestLine(server.Requests()[0]), "GET /s?q=1 HTTP/1.1");
}

// The certificate check fails before any request is sent. The body is empty, the header block is
// the 5000-space placeholder, the jar is untouched and the server logs nothing.
TEST_F(FetchTlsTest, RejectedCertificateGivesNoBody) {
  if (const char* why = test::UnderWineBecause("Wine accepts an unknown self-signed certificate without a CA file"))
    GTEST_SKIP() << why;
  HttpTestServer server([](const ReceivedRequest&) { return MakeResponse(200, "secure"); }, *selfSigned_);
  std::string jar = "a=1";
  FetchReply reply;
  EXPECT_EQ(FetchPage(Request(server.Url("/"), &jar), &reply, Trusting()), "");
  EXPECT_EQ(reply.responseHeaders, std::string(5000, ' '));
  EXPECT_EQ(jar, "a=1");
  EXPECT_TRUE(server.Requests().empty());
  EXPECT_EQ(GbkToUtf8(reply.outcome.error), "网站证书无效");
  // Without a CA file the system store is used, which does not know the test CA either.
  HttpTestServer caSigned([](const ReceivedRequest&) { return MakeResponse(200, "secure"); }, *signed_);
  // No limits are passed here, so the fetch relies on the system store, and even the CA-signed
  // server yields an empty body.
  EXPECT_EQ(FetchPage(Request(caSigned.Url("/"))), "");
}

// up (http) redirects to secure (https), which is followed. secure's /down redirects back to http,
// which is refused: the 302's header block is kept, the body is empty, and plain never sees a
// request.
TEST_F(FetchTlsTest, RedirectToHttpsIsFollowedButNotBack) {
  HttpTestServer plain([](const ReceivedRequest&) { return MakeResponse(200, "plain"); });
  HttpTestServer secure(
      [&](const ReceivedRequest& request) {
        if (request.raw.starts_with("GET /down ")) return Redirect(302, plain.Url("/"), "leaving");
        return MakeResponse(200, "secure page");
      },
      *signed_);
  HttpTestServer up([&](const ReceivedRequest&) { return Redirect(301, secure.Url("/page")); });

  EXPECT_EQ(FetchPage(Request(up.Url("/")), nullptr, Trusting()), "secure page");
  FetchReply reply;
  EXPECT_EQ(FetchPage(Request(secure.Url("/down")), &reply, Trusting()), "");
  EXPECT_TRUE(reply.responseHeaders->starts_with("HTTP/1.1 302 Found\r\n"));
  EXPECT_EQ(GbkToUtf8(reply.outcome.error), "拒绝从 https 网址跳转到 http 网址");
  EXPECT_TRUE(plain.Requests().empty());
}

}  // namespace
}  // namespace qw
