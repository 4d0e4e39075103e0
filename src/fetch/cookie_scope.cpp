#include "fetch/cookie_scope.h"

#include <algorithm>
#include <unordered_set>

#include "fetch/url.h"
#include "text/gbk_text.h"

namespace qw {
namespace {

// The path of the request target, without query or fragment; "/" when it has none.
std::string RequestPath(std::string_view url) {
  std::string path = UrlObject(url);
  path = path.substr(0, path.find_first_of("?#"));
  if (path.empty() || path.front() != '/') return "/";
  return path;
}

// A host written as an IPv4 or IPv6 address: no domain lies above it.
bool IsAddress(std::string_view host) {
  if (host.find(':') != std::string_view::npos || host.starts_with('[')) return true;
  return !host.empty() && host.find_first_not_of("0123456789.") == std::string_view::npos;
}

bool DomainMatches(const ScopedCookie& cookie, const std::string& host) {
  std::string domain = Lower(cookie.domain);
  if (domain.starts_with('.')) domain.erase(0, 1);
  if (domain.empty() || host.empty()) return false;
  if (host == domain) return true;
  if (cookie.hostOnly || IsAddress(host)) return false;
  return host.size() > domain.size() && host.ends_with(domain) &&
         host[host.size() - domain.size() - 1] == '.';
}

// The cookie's Path covers the request's path: the same, or a prefix ending at a "/" of the request's path.
bool PathMatches(std::string_view cookiePath, std::string_view requestPath) {
  if (cookiePath.empty()) cookiePath = "/";
  if (!requestPath.starts_with(cookiePath)) return false;
  return requestPath.size() == cookiePath.size() || cookiePath.back() == '/' ||
         requestPath[cookiePath.size()] == '/';
}

}  // namespace

bool CookieGoesTo(const ScopedCookie& cookie, std::string_view url, std::int64_t now) {
  if (cookie.expires != 0 && cookie.expires <= now) return false;
  if (cookie.secure && !UrlIsSecure(url)) return false;
  return DomainMatches(cookie, UrlHost(url)) && PathMatches(cookie.path, RequestPath(url));
}

std::string CookiesGoingTo(const std::vector<ScopedCookie>& jar, std::string_view url, std::int64_t now) {
  std::vector<const ScopedCookie*> going;
  for (const ScopedCookie& cookie : jar) {
    if (CookieGoesTo(cookie, url, now)) going.push_back(&cookie);
  }
  std::stable_sort(going.begin(), going.end(), [](const ScopedCookie* a, const ScopedCookie* b) {
    return a->path.size() > b->path.size();
  });
  std::string text;
  std::unordered_set<std::string_view> names;
  for (const ScopedCookie* cookie : going) {
    if (!names.insert(cookie->name).second) continue;
    if (!text.empty()) text += "; ";
    text += cookie->name + "=" + cookie->value;
  }
  return text;
}

}  // namespace qw
