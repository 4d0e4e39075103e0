#include "browser/network_guard.h"

#include <QAuthenticator>
#include <QUrl>
#include <QWebEnginePage>
#include <QWebEngineSettings>
#include <QWebEngineUrlRequestInterceptor>
#include <memory>
#include <string>

#include "browser/guard_proxy.h"

namespace qw::browser {
namespace {

// Whether a request for url may be made at all.
bool SchemeAllowed(const QUrl& url) {
  static const QStringList kAllowed{QStringLiteral("http"), QStringLiteral("https"), QStringLiteral("ws"),
                                    QStringLiteral("wss"),  QStringLiteral("data"),  QStringLiteral("blob"),
                                    QStringLiteral("about")};
  return kAllowed.contains(url.scheme(), Qt::CaseInsensitive);
}

GuardProxy* Proxy(std::string* why = nullptr) {
  static std::unique_ptr<GuardProxy> proxy = [&] {
    std::string reason;
    std::unique_ptr<GuardProxy> started = GuardProxy::Start(reason);
    if (why != nullptr) *why = reason;
    return started;
  }();
  return proxy.get();
}

// Refuses requests of any scheme but the web's own (file:, ftp:, filesystem:, the engine's own pages).
class SchemeGuard final : public QWebEngineUrlRequestInterceptor {
 public:
  using QWebEngineUrlRequestInterceptor::QWebEngineUrlRequestInterceptor;
  void interceptRequest(QWebEngineUrlRequestInfo& info) override {
    if (!SchemeAllowed(info.requestUrl())) info.block(true);
  }
};

// Holds the page's credentials with the proxy for as long as the page lives.
class PageCredentials final : public QObject {
 public:
  PageCredentials(GuardProxy::Credentials credentials, QObject* parent)
      : QObject(parent), credentials_(std::move(credentials)) {
    setObjectName(QLatin1String(kName));
  }
  static constexpr char kName[] = "quillwatch-guard-credentials";
  ~PageCredentials() override {
    if (GuardProxy* proxy = Proxy()) proxy->RemovePage(credentials_);
  }
  const GuardProxy::Credentials& Get() const { return credentials_; }

 private:
  GuardProxy::Credentials credentials_;
};

}  // namespace

QByteArrayList NetworkGuardSwitches(std::string& why) {
  const GuardProxy* proxy = Proxy(&why);
  if (proxy == nullptr) return {};
  return {
      "--proxy-server=http://127.0.0.1:" + QByteArray::number(proxy->Port()),
      // The engine asks for this machine's own names and addresses directly unless told not to.
      "--proxy-bypass-list=<-loopback>",
      // WebRTC neither gathers local addresses nor sends UDP: what it does goes through the proxy.
      "--force-webrtc-ip-handling-policy=disable_non_proxied_udp",
  };
}

void GuardPage(QWebEnginePage* page, const QUrl& pageAddress) {
  QWebEngineSettings* settings = page->settings();
  settings->setAttribute(QWebEngineSettings::WebRTCPublicInterfacesOnly, true);
  // A link for another program (mailto:, weixin://) opens nothing.
  settings->setUnknownUrlSchemePolicy(QWebEngineSettings::DisallowUnknownUrlSchemes);
  page->setUrlRequestInterceptor(new SchemeGuard(page));
  GuardProxy* proxy = Proxy();
  if (proxy == nullptr) return;
  const int port = pageAddress.port(pageAddress.scheme() == QLatin1String("https") ? 443 : 80);
  auto* credentials = new PageCredentials(proxy->AddPage(pageAddress.host().toStdString(), port), page);
  QObject::connect(page, &QWebEnginePage::proxyAuthenticationRequired, credentials,
                   [credentials](const QUrl&, QAuthenticator* authenticator, const QString&) {
                     authenticator->setUser(QString::fromStdString(credentials->Get().user));
                     authenticator->setPassword(QString::fromStdString(credentials->Get().password));
                   });
}

QStringList RefusedHosts(const QWebEnginePage* page) {
  QStringList hosts;
  const auto* credentials = static_cast<const PageCredentials*>(
      page->findChild<QObject*>(QLatin1String(PageCredentials::kName), Qt::FindDirectChildrenOnly));
  GuardProxy* proxy = Proxy();
  if (credentials == nullptr || proxy == nullptr) return hosts;
  for (const std::string& host : proxy->Refused(credentials->Get())) hosts << QString::fromStdString(host);
  return hosts;
}

}  // namespace qw::browser
