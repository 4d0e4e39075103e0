#include "browser/private_profile.h"

#include <QString>
#include <QWebEngineProfile>

namespace qw::browser {

QWebEngineProfile* NewPrivateProfile(const std::string& ua, QObject* parent) {
  // A profile without a storage name keeps everything in memory and shares nothing with other pages.
  auto* profile = new QWebEngineProfile(parent);
  if (!ua.empty()) profile->setHttpUserAgent(QString::fromStdString(ua));
  profile->setHttpAcceptLanguage(QStringLiteral("zh-CN"));
  profile->setHttpCacheType(QWebEngineProfile::MemoryHttpCache);
  profile->setPersistentCookiesPolicy(QWebEngineProfile::NoPersistentCookies);
  profile->setSpellCheckEnabled(false);
  return profile;
}

}  // namespace qw::browser
