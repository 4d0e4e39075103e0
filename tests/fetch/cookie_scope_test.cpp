/*
 * Tests the cookie scoping rules, with the clock fixed at kNow. CookieGoesTo decides for one
 * cookie whether a fetch of a URL carries it, by host (host-only or domain), path prefix, scheme
 * (for Secure) and expiry. CookiesGoingTo applies the same rules across a jar and builds the
 * Cookie header text. The helpers fill ScopedCookie in field order: name, value, host or domain,
 * the host-only flag, path, and in the jar a sixth field that the https case shows is the Secure
 * flag.
 */
#include "fetch/cookie_scope.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qw {
namespace {

// Passed to every call as the current time, so the expiry cases at kNow - 1, kNow and kNow + 60
// never depend on the real clock.
constexpr std::int64_t kNow = 1'800'000'000;

// The fourth field is true here, so the cookie matches only this exact host, ignoring letter case.
ScopedCookie HostOnly(std::string host, std::string path = "/") {
  return ScopedCookie{"c", "1", std::move(host), true, std::move(path)};
}

// The false flag lets the cookie also reach hosts below the domain, with or without its leading
// dot.
ScopedCookie Domain(std::string domain, std::string path = "/") {
  return ScopedCookie{"c", "1", std::move(domain), false, std::move(path)};
}

// Takes its cookie by value and returns the changed copy, so it can wrap HostOnly or Domain
// directly, as in Secure(HostOnly("h.com")).
ScopedCookie Secure(ScopedCookie cookie) {
  cookie.secure = true;
  return cookie;
}

ScopedCookie Expiring(ScopedCookie cookie, std::int64_t at) {
  cookie.expires = at;
  return cookie;
}

// Rows to note: "expires now" is not sent, so an expiry equal to the given time already counts as
// past. "/board" reaches "/board" and "/board/list" but not "/boards". A query holding "/a" is not
// a path.
TEST(CookieScopeTest, AFetchSendsOnlyTheCookiesOfItsHostPathAndScheme) {
  struct Case {
    const char* what;
    ScopedCookie cookie;
    std::string url;
    bool goes;
  };
  const Case cases[] = {
      {"host-only, its own host", HostOnly("bbs.example.com"), "http://bbs.example.com/forum.php", true},
      {"host-only, letter case", HostOnly("BBS.Example.com"), "http://bbs.EXAMPLE.com/", true},
      {"host-only of the parent host", HostOnly("example.com"), "http://bbs.example.com/", false},
      {"host-only of a host below", HostOnly("bbs.example.com"), "http://example.com/", false},
      {"domain cookie of the parent", Domain(".example.com"), "http://bbs.example.com/", true},
      {"domain cookie, dot left out", Domain("example.com"), "http://a.b.example.com/", true},
      {"domain cookie, the domain itself", Domain(".example.com"), "http://example.com/", true},
      {"a name merely ending alike", Domain(".example.com"), "http://badexample.com/", false},
      {"another host", HostOnly("other.com"), "http://bbs.example.com/", false},
      {"a loopback address", HostOnly("127.0.0.1"), "http://127.0.0.1:8080/list", true},
      {"a domain cookie never goes to a wider address", Domain(".0.0.1"), "http://127.0.0.1/", false},
      {"path prefix at a slash", HostOnly("h.com", "/board"), "http://h.com/board/list?page=2", true},
      {"path the same", HostOnly("h.com", "/board"), "http://h.com/board", true},
      {"path ending in a slash", HostOnly("h.com", "/board/"), "http://h.com/board/x", true},
      {"path prefix not at a slash", HostOnly("h.com", "/board"), "http://h.com/boards", false},
      {"another path", HostOnly("h.com", "/admin"), "http://h.com/board", false},
      {"path longer than the request's", HostOnly("h.com", "/board/x"), "http://h.com/board", false},
      {"query is not path", HostOnly("h.com", "/a"), "http://h.com/?x=/a", false},
      {"empty path counts as /", HostOnly("h.com", ""), "http://h.com/x", true},
      {"the address ends in its host", HostOnly("h.com", "/"), "http://h.com", true},
      {"Secure over https", Secure(HostOnly("h.com")), "https://h.com/", true},
      {"Secure over http", Secure(HostOnly("h.com")), "http://h.com/", false},
      {"Secure, address without scheme", Secure(HostOnly("h.com")), "h.com/", false},
      {"expired", Expiring(HostOnly("h.com"), kNow - 1), "http://h.com/", false},
      {"expires now", Expiring(HostOnly("h.com"), kNow), "http://h.com/", false},
      {"expires later", Expiring(HostOnly("h.com"), kNow + 60), "http://h.com/", true},
      {"with a port", HostOnly("h.com"), "http://h.com:81/", true},
  };
  // SCOPED_TRACE tags any failing expectation with the row's label, since all rows share one
  // EXPECT.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(CookieGoesTo(c.cookie, c.url, kNow), c.goes);
  }
}

// The jar holds a shadowed second "a", a host-only cookie for the parent host, and a Secure one.
// The output puts longer cookie paths first and otherwise keeps jar order.
TEST(CookieScopeTest, TheTextOrdersLongerPathsFirstAndSendsOneCookieOfAName) {
  const std::vector<ScopedCookie> jar{
      {"a", "1", "bbs.example.com", true, "/"},        {"parent", "x", "example.com", true, "/"},
      {"b", "2", ".example.com", false, "/forum"},     {"s", "3", "bbs.example.com", true, "/", true},
      {"a", "shadowed", "bbs.example.com", true, "/"}, {"c", "4", "bbs.example.com", true, "/"},
  };
  // Over http at /forum/list: b (path /forum) comes first. Then come a and c, with the second a
  // dropped. "parent" is host-only for another host, and s is Secure over http, so neither goes.
  EXPECT_EQ(CookiesGoingTo(jar, "http://bbs.example.com/forum/list", kNow), "b=2; a=1; c=4");
  // Over https at "/": b's /forum no longer prefixes the path, and s now goes, in its jar position
  // between a and c.
  EXPECT_EQ(CookiesGoingTo(jar, "https://bbs.example.com/", kNow), "a=1; s=3; c=4");
  EXPECT_EQ(CookiesGoingTo(jar, "http://elsewhere.org/", kNow), "");
  EXPECT_EQ(CookiesGoingTo({}, "http://bbs.example.com/", kNow), "");
}

}  // namespace
}  // namespace qw
