#include "fetch/url.h"

#include <optional>
#include <utility>

#include "text/gbk_text.h"

namespace qw {
namespace {

// The text between the scheme prefix and the next "/", lowered. Without "https://" in front, the host starts
// after the first "http://" anywhere in the URL, so a scheme-less URL that carries "http://" in its query is
// split at that inner prefix; a URL without any prefix is taken as http.
// The common case quickly: "http://" or "https://" in front, in any case, and only ASCII up to the next "/"
// (or the end). Nothing where the address is any other.
std::optional<std::string> PlainHostAndPort(std::string_view url) {
  const auto startsWith = [&](std::string_view prefix) {
    if (url.size() < prefix.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i) {
      const char c = url[i];
      if ((c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c) != prefix[i]) return false;
    }
    return true;
  };
  const std::size_t start = startsWith("https://") ? 8 : startsWith("http://") ? 7 : 0;
  if (start == 0) return std::nullopt;
  std::string host;
  for (std::size_t i = start; i < url.size() && url[i] != '/'; ++i) {
    const char c = url[i];
    if (static_cast<unsigned char>(c) >= 0x80) return std::nullopt;
    host += c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
  }
  return host;
}

std::string HostAndPort(std::string_view url) {
  if (std::optional<std::string> plain = PlainHostAndPort(url)) return std::move(*plain);
  std::string t = Lower(url);
  if (t.empty() || t.back() != '/') t += '/';
  if (Left(t, 8) == "https://") return CutRegion(t, "https://", "/");
  if (Find(t, "http://") == kNotFound) t.insert(0, "http://");
  return CutRegion(t, "http://", "/");
}

}  // namespace

std::string UrlHost(std::string_view url) {
  std::string hostAndPort = HostAndPort(url);
  const Pos colon = Find(hostAndPort, ":");
  if (colon == kNotFound) return hostAndPort;
  return Left(hostAndPort, colon - 1);
}

std::int32_t UrlPort(std::string_view url) {
  const std::string hostAndPort = HostAndPort(url);
  const Pos colon = FindLast(hostAndPort, ":");
  if (colon == kNotFound) return Left(Lower(url), 5) == "https" ? 443 : 80;
  return ToInteger(std::string_view(hostAndPort).substr(static_cast<std::size_t>(colon)));
}

std::string UrlObject(std::string_view url) {
  const std::string host = UrlHost(url);
  const Pos hostAt = Find(url, host, 1, true);
  const Pos slash = Find(url, "/", hostAt, true);
  if (slash == kNotFound) return "/";
  return std::string(url.substr(static_cast<std::size_t>(slash - 1)));
}

bool UrlIsSecure(std::string_view url) { return Lower(Left(url, 8)) == "https://"; }

}  // namespace qw
