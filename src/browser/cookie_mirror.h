#pragma once
// The cookies a browser profile holds, kept in step with its cookie store as the engine adds and removes
// them, with host-only, Path, Secure and expiry as the engine set them.

#include <QObject>
#include <set>
#include <string>
#include <vector>

#include "fetch/cookie_scope.h"

class QNetworkCookie;
class QWebEngineCookieStore;

namespace qw::browser {

class CookieMirror final : public QObject {
 public:
  explicit CookieMirror(QWebEngineCookieStore* store, QObject* parent = nullptr);

  // The cookie text a fetch of url would send now.
  std::string GoingTo(const std::string& url) const;
  // Whether a cookie of this name was ever removed (replaced or deleted) while mirrored.
  bool WasRemoved(const std::string& name) const { return removed_.contains(name); }

 private:
  void Added(const QNetworkCookie& cookie);
  void Removed(const QNetworkCookie& cookie);

  // In the order first set.
  std::vector<ScopedCookie> cookies_;
  std::set<std::string> removed_;
};

}  // namespace qw::browser
