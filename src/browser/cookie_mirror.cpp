/*
 * Keeps a copy of the engine's cookie store, fed by its added and removed signals, so that GoingTo
 * can give the cookies a fetch of a URL would send now. A cookie is known by name, domain and
 * path, and an added one replaces the held one with the same three.
 */
#include "browser/cookie_mirror.h"

#include <QDateTime>
#include <QNetworkCookie>
#include <QWebEngineCookieStore>
#include <algorithm>
#include <ctime>

namespace qw::browser {
namespace {

// The engine writes a domain cookie's domain with a leading "." and a host-only cookie's as the bare host.
ScopedCookie FromEngine(const QNetworkCookie& cookie) {
  ScopedCookie scoped;
  scoped.name = cookie.name().toStdString();
  scoped.value = cookie.value().toStdString();
  const QString domain = cookie.domain();
  // A leading dot marks a domain cookie, such as ".example.org"; the dot stays in the stored
  // domain.
  scoped.hostOnly = !domain.startsWith(QLatin1Char('.'));
  scoped.domain = domain.toStdString();
  scoped.path = cookie.path().isEmpty() ? std::string("/") : cookie.path().toStdString();
  scoped.secure = cookie.isSecure();
  // Session cookies get expires 0; others get seconds since the epoch.
  scoped.expires = cookie.isSessionCookie() ? 0 : cookie.expirationDate().toSecsSinceEpoch();
  return scoped;
}

// Value, security and expiry are left out, so a changed value replaces the held cookie instead of
// adding a second.
bool SameCookie(const ScopedCookie& a, const ScopedCookie& b) {
  return a.name == b.name && a.domain == b.domain && a.path == b.path;
}

}  // namespace

CookieMirror::CookieMirror(QWebEngineCookieStore* store, QObject* parent) : QObject(parent) {
  connect(store, &QWebEngineCookieStore::cookieAdded, this, &CookieMirror::Added);
  connect(store, &QWebEngineCookieStore::cookieRemoved, this, &CookieMirror::Removed);
}

std::string CookieMirror::GoingTo(const std::string& url) const {
  // Compared against expires in seconds since the epoch.
  return CookiesGoingTo(cookies_, url, std::time(nullptr));
}

void CookieMirror::Added(const QNetworkCookie& cookie) {
  ScopedCookie scoped = FromEngine(cookie);
  const auto same = std::find_if(cookies_.begin(), cookies_.end(),
                                 [&](const ScopedCookie& held) { return SameCookie(held, scoped); });
  if (same != cookies_.end()) {
    *same = std::move(scoped);
  } else {
    cookies_.push_back(std::move(scoped));
  }
}

void CookieMirror::Removed(const QNetworkCookie& cookie) {
  const ScopedCookie scoped = FromEngine(cookie);
  std::erase_if(cookies_, [&](const ScopedCookie& held) { return SameCookie(held, scoped); });
  // The name is recorded even when no held cookie matched.
  removed_.insert(scoped.name);
}

}  // namespace qw::browser
