#pragma once
// Which of the cookies a browser holds go with a fetch of an address, as a browser decides it: a host-only
// cookie to the host that set it alone, a domain cookie to its domain and every host under it, only under its
// Path, a Secure one only over https, and none past its expiry.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace qw {

// One cookie as a browser keeps it. Texts are as received (UTF-8 from the engine).
struct ScopedCookie {
  std::string name;
  std::string value;
  // The host that set it (host-only) or the domain it was set for; a leading "." is ignored.
  std::string domain;
  bool hostOnly = true;
  std::string path = "/";
  bool secure = false;
  // Seconds since the epoch; 0 for a cookie that lasts as long as the session.
  std::int64_t expires = 0;
};

// Whether a fetch of url at now (seconds since the epoch) sends the cookie.
bool CookieGoesTo(const ScopedCookie& cookie, std::string_view url, std::int64_t now);

// The cookie text a fetch of url at now sends: "name=value" items joined by "; ", those with the longer Path
// first and otherwise in the order of the jar. Of two cookies of one name only the first so ordered goes.
std::string CookiesGoingTo(const std::vector<ScopedCookie>& jar, std::string_view url, std::int64_t now);

}  // namespace qw
