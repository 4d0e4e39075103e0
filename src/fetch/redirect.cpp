/*
 * Finds where a redirect leads. HeaderValue takes the Location value from a raw header block.
 * LocationResolver splits the base URL once into scheme, origin, path and directory, and Resolve
 * joins each location to the right one of these and cleans its path with RemoveDotSegments.
 * ResolveRedirect builds a resolver for one use.
 */
#include "fetch/redirect.h"

#include <string>

#include "fetch/request_headers.h"
#include "fetch/url.h"
#include "text/gbk_text.h"

namespace qw {
namespace {

// An all-blank text gives empty, so a blank Location resolves to nothing.
std::string TrimTabsAndSpaces(std::string_view text) {
  const std::size_t first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  const std::size_t last = text.find_last_not_of(" \t");
  return std::string(text.substr(first, last - first + 1));
}

// Removes "." and ".." segments from an absolute path (no query), as browsers do.
std::string RemoveDotSegments(std::string_view path) {
  // Walks the path one segment at a time, each segment starting with its "/": "/a/b/../c" builds
  // "/a", "/a/b", "/a", "/a/c". A trailing "/." or "/.." leaves a closing "/". A ".." at the root
  // empties out, and the final check turns that back into "/".
  std::string out;
  std::size_t at = 0;
  while (at < path.size()) {
    std::size_t end = path.find('/', at + 1);
    if (end == std::string_view::npos) end = path.size();
    const std::string_view segment = path.substr(at, end - at);  // starts with "/"
    if (segment == "/.") {
      if (end == path.size()) out += '/';
    } else if (segment == "/..") {
      const std::size_t cut = out.rfind('/');
      out.resize(cut == std::string::npos ? 0 : cut);
      if (end == path.size()) out += '/';
    } else {
      out += segment;
    }
    at = end;
  }
  return out.empty() ? "/" : out;
}

}  // namespace

bool IsRedirectStatus(long status) {
  return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

std::string HeaderValue(std::string_view headerBlock, std::string_view name) {
  for (const std::string& line : Split(headerBlock, "\r\n")) {
    // Only the first matching line counts, and its value is everything after the line's first
    // colon.
    if (IsHeaderNamed(line, name))
      return TrimTabsAndSpaces(std::string_view(line).substr(line.find(':') + 1));
  }
  return {};
}

LocationResolver::LocationResolver(std::string_view base)
    : secure_(UrlIsSecure(base)), scheme_(secure_ ? "https://" : "http://") {
  const std::int32_t port = UrlPort(base);
  origin_ = scheme_ + UrlHost(base);
  if (port != (secure_ ? 443 : 80)) {
    origin_ += ':';
    origin_ += std::to_string(port);
  }
  const std::string object = UrlObject(base);
  pathAndQuery_ = object.substr(0, object.find('#'));
  path_ = pathAndQuery_.substr(0, pathAndQuery_.find('?'));
  // For "/a/b.html?x#f": pathAndQuery_ is "/a/b.html?x", path_ is "/a/b.html" and directory_ is
  // "/a/".
  directory_ = path_.substr(0, path_.rfind('/') + 1);
}

std::string LocationResolver::Resolve(std::string_view location) const {
  const std::string target = TrimTabsAndSpaces(location);
  if (target.empty()) return {};
  const std::string lowered = Lower(target);
  if (lowered.starts_with("http://") || lowered.starts_with("https://")) return target;
  const std::size_t schemeEnd = target.find("://");
  // A "://" before any "/", "?" or "#" names another scheme, which yields no target.
  if (schemeEnd != std::string::npos && target.find_first_of("/?#") > schemeEnd) return {};

  if (target.starts_with("//")) return scheme_ + target.substr(2);
  if (target.starts_with("/")) {
    // Dot segments are removed from the path alone; the query and fragment follow unchanged.
    const std::size_t pathEnd = target.find_first_of("?#");
    return origin_ + RemoveDotSegments(std::string_view(target).substr(0, pathEnd)) +
           (pathEnd == std::string::npos ? "" : target.substr(pathEnd));
  }
  // A fragment keeps the base query, while a query alone replaces it.
  if (target.starts_with("#")) return origin_ + pathAndQuery_ + target;
  if (target.starts_with("?")) return origin_ + path_ + target;
  const std::string joined = directory_ + target;
  const std::size_t pathEnd = joined.find_first_of("?#");
  return origin_ + RemoveDotSegments(std::string_view(joined).substr(0, pathEnd)) +
         (pathEnd == std::string::npos ? "" : joined.substr(pathEnd));
}

std::string ResolveRedirect(std::string_view base, std::string_view location) {
  return LocationResolver(base).Resolve(location);
}

}  // namespace qw
