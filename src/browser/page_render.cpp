#include "browser/page_render.h"

#include <QNetworkCookie>
#include <QWebEngineCookieStore>
#include <QWebEngineLoadingInfo>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineSettings>
#include <QWebEngineUrlRequestInterceptor>
#include <algorithm>
#include <set>
#include <utility>

#include "browser/cookie_mirror.h"
#include "browser/document_reader.h"
#include "browser/engine_sandbox.h"
#include "browser/network_guard.h"
#include "browser/private_profile.h"

namespace qw::browser {

// Counts the requests the page makes, and refuses those that can never change its text: images, media, fonts,
// icons, pings, reports and prefetches. Called on the helper's main thread.
class RequestCounter final : public QWebEngineUrlRequestInterceptor {
 public:
  RequestCounter(std::function<void()> onRequest, QObject* parent)
      : QWebEngineUrlRequestInterceptor(parent), onRequest_(std::move(onRequest)) {}

  void interceptRequest(QWebEngineUrlRequestInfo& info) override {
    switch (info.resourceType()) {
      case QWebEngineUrlRequestInfo::ResourceTypeImage:
      case QWebEngineUrlRequestInfo::ResourceTypeMedia:
      case QWebEngineUrlRequestInfo::ResourceTypeFontResource:
      case QWebEngineUrlRequestInfo::ResourceTypeFavicon:
      case QWebEngineUrlRequestInfo::ResourceTypePing:
      case QWebEngineUrlRequestInfo::ResourceTypeCspReport:
      case QWebEngineUrlRequestInfo::ResourceTypePrefetch:
      case QWebEngineUrlRequestInfo::ResourceTypePluginResource:
      case QWebEngineUrlRequestInfo::ResourceTypeObject:
        info.block(true);
        return;
      default:
        onRequest_();
    }
  }

 private:
  std::function<void()> onRequest_;
};

namespace {

// How often the page is asked whether it has settled, at most.
constexpr int kPollMs = 50;
// Past the deadline, how long the page has to hand over its document.
constexpr int kHandOverMs = 2000;

// Runs in the page's own world before any of its scripts: counts the requests that can still change the
// document (XMLHttpRequest, fetch, and scripts added by scripts, which is how JSONP and loaders work) from
// their start until they end, and tells how long ago the last one began or ended. The page cannot replace
// the counter.
const char* const kActivityScript = R"js(
(function () {
  if (window.__quillwatchActivity) return;
  let pending = 0, last = performance.now();
  const begin = () => { pending++; last = performance.now(); };
  const end = () => { pending = Math.max(0, pending - 1); last = performance.now(); };
  const send = XMLHttpRequest.prototype.send;
  XMLHttpRequest.prototype.send = function () {
    begin();
    this.addEventListener('loadend', end, { once: true });
    try { return send.apply(this, arguments); } catch (e) { end(); throw e; }
  };
  const originalFetch = window.fetch;
  if (originalFetch) {
    window.fetch = function () {
      begin();
      let answer;
      try { answer = originalFetch.apply(this, arguments); } catch (e) { end(); throw e; }
      answer.then(end, end);
      return answer;
    };
  }
  const seen = new WeakSet();
  new MutationObserver(function (records) {
    for (const record of records) {
      for (const node of record.addedNodes) {
        if (node.nodeName !== 'SCRIPT' || !node.src || seen.has(node)) continue;
        seen.add(node);
        begin();
        node.addEventListener('load', end, { once: true });
        node.addEventListener('error', end, { once: true });
      }
    }
  }).observe(document, { childList: true, subtree: true });
  Object.defineProperty(window, '__quillwatchActivity', {
    value: function () { return [pending, performance.now() - last]; }
  });
})();
)js";

const char* const kActivityQuery = "window.__quillwatchActivity ? window.__quillwatchActivity() : null";

// A page that no one looks at: its dialogs answer at once and its console goes nowhere.
class QuietPage final : public QWebEnginePage {
 public:
  using QWebEnginePage::QWebEnginePage;

 protected:
  void javaScriptAlert(const QUrl&, const QString&) override {}
  bool javaScriptConfirm(const QUrl&, const QString&) override { return false; }
  bool javaScriptPrompt(const QUrl&, const QString&, const QString&, QString*) override { return false; }
  void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel, const QString&, int, const QString&) override {
  }
};

// As much of the UTF-8 text as fits in room bytes, cut at a character boundary.
std::string_view Within(std::string_view utf8, std::size_t room) {
  if (utf8.size() <= room) return utf8;
  std::size_t cut = room;
  while (cut > 0 && (static_cast<unsigned char>(utf8[cut]) & 0xC0) == 0x80) --cut;
  return utf8.substr(0, cut);
}

QString TerminationText(QWebEnginePage::RenderProcessTerminationStatus status) {
  switch (status) {
    case QWebEnginePage::CrashedTerminationStatus:
      return QStringLiteral("页面的渲染进程崩溃了");
    case QWebEnginePage::KilledTerminationStatus:
      return QStringLiteral("页面的渲染进程被终止了");
    default:
      return QStringLiteral("页面的渲染进程异常退出");
  }
}

}  // namespace

PageRender::PageRender(RenderJob job, QObject* parent)
    : QObject(parent),
      job_(std::move(job)),
      url_(QUrl::fromUserInput(QString::fromStdString(job_.url))),
      line_(job_.id) {
  profile_ = NewPrivateProfile(job_.ua, this);
  counter_ = new RequestCounter([this] { sinceRequest_.restart(); }, this);
  profile_->setUrlRequestInterceptor(counter_);

  QWebEngineScript activity;
  activity.setName(QStringLiteral("quillwatch-activity"));
  activity.setSourceCode(QString::fromLatin1(kActivityScript));
  activity.setInjectionPoint(QWebEngineScript::DocumentCreation);
  activity.setWorldId(QWebEngineScript::MainWorld);
  activity.setRunsOnSubFrames(false);
  profile_->scripts()->insert(activity);

  page_ = new QuietPage(profile_, this);
  // What the page may reach: the internet, and its own service when that is on this machine or the LAN.
  GuardPage(page_, url_);
  page_->setAudioMuted(true);
  // No view shows the page, yet its timers must run as in a tab in front: hidden pages have theirs held back.
  page_->setVisible(true);
  QWebEngineSettings* settings = page_->settings();
  settings->setAttribute(QWebEngineSettings::AutoLoadImages, false);
  settings->setAttribute(QWebEngineSettings::AutoLoadIconsForPage, false);
  settings->setAttribute(QWebEngineSettings::TouchIconsEnabled, false);
  settings->setAttribute(QWebEngineSettings::PluginsEnabled, false);
  settings->setAttribute(QWebEngineSettings::PdfViewerEnabled, false);
  settings->setAttribute(QWebEngineSettings::DnsPrefetchEnabled, false);
  settings->setAttribute(QWebEngineSettings::HyperlinkAuditingEnabled, false);
  settings->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, false);
  settings->setAttribute(QWebEngineSettings::WebGLEnabled, false);
  settings->setAttribute(QWebEngineSettings::Accelerated2dCanvasEnabled, false);
  settings->setAttribute(QWebEngineSettings::ErrorPageEnabled, false);
  settings->setAttribute(QWebEngineSettings::PlaybackRequiresUserGesture, true);
  settings->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
  settings->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, false);
  settings->setDefaultTextEncoding(job_.encoding.empty() ? QStringLiteral("UTF-8")
                                                         : QString::fromStdString(job_.encoding));

  connect(page_, &QWebEnginePage::loadingChanged, this, &PageRender::LoadingChanged);
  connect(page_, &QWebEnginePage::renderProcessTerminated, this,
          [this](QWebEnginePage::RenderProcessTerminationStatus status, int) {
            if (status == QWebEnginePage::NormalTerminationStatus) return;
            engineBroke_ = true;
            Finish(false, TerminationText(status));
          });
  // A renderer outside the engine's sandbox gets no page of the program's through: the page is refused.
  connect(page_, &QWebEnginePage::renderProcessPidChanged, this, [this](qint64 pid) {
    if (pid <= 0) return;
    const std::string outside = RendererOutsideSandbox(pid);
    if (!outside.empty()) Finish(false, QString::fromStdString(outside));
  });
  cookies_ = new CookieMirror(profile_->cookieStore(), this);

  poll_.setSingleShot(true);
  connect(&poll_, &QTimer::timeout, this, &PageRender::Poll);
  deadline_.setSingleShot(true);
  connect(&deadline_, &QTimer::timeout, this, &PageRender::DeadlineCame);
  grace_.setSingleShot(true);
  connect(&grace_, &QTimer::timeout, this, [this] {
    // The page's scripts hold its thread: what it showed when it had loaded is all there is.
    if (!loadedHtml_) {
      Finish(false, QStringLiteral("页面的脚本一直在运行，到期限仍未交出内容"));
      return;
    }
    line_ = RenderAnswerLine(job_.id);
    for (const std::string& slice : *loadedHtml_) line_.AppendHtml(slice);
    Finish(true);
  });
}

PageRender::~PageRender() {
  // The readers go before the page they read, and the page before its profile.
  loadedReader_.reset();
  finalReader_.reset();
  delete page_;
  page_ = nullptr;
  delete profile_;
  profile_ = nullptr;
}

void PageRender::Start() {
  if (!url_.isValid() ||
      (url_.scheme() != QLatin1String("http") && url_.scheme() != QLatin1String("https"))) {
    Finish(false, QStringLiteral("网址无效，只能渲染 http 或 https 网址"));
    return;
  }
  GiveCookies();
  deadline_.start(static_cast<int>(std::clamp<std::int64_t>(job_.deadlineMs, 0, 600'000)));
  sinceRequest_.start();
  sinceLoad_.start();
  page_->load(url_);
}

void PageRender::GiveCookies() {
  QWebEngineCookieStore* store = profile_->cookieStore();
  for (const QString& item :
       QString::fromStdString(job_.cookie).split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
    const QString trimmed = item.trimmed();
    if (trimmed.isEmpty()) continue;
    const qsizetype equals = trimmed.indexOf(QLatin1Char('='));
    const QString name = equals < 0 ? trimmed : trimmed.left(equals).trimmed();
    const QString value = equals < 0 ? QString() : trimmed.mid(equals + 1).trimmed();
    QNetworkCookie cookie(name.toUtf8(), value.toUtf8());
    cookie.setPath(QStringLiteral("/"));
    store->setCookie(cookie, url_);
    given_[name.toStdString()] = value.toStdString();
  }
}

std::string PageRender::ChangedCookies() const {
  // What the next fetch of the page's own address sends, beside what it sent this time: the cookies of other
  // hosts, other paths, or Secure ones set after a redirect to https stay out of an http address's cookie.
  std::string changed;
  const auto add = [&changed](const std::string& item) {
    if (!changed.empty()) changed += "; ";
    changed += item;
  };
  std::set<std::string> going;
  for (const QString& item :
       QString::fromStdString(cookies_->GoingTo(url_.toString(QUrl::FullyEncoded).toStdString()))
           .split(QStringLiteral("; "), Qt::SkipEmptyParts)) {
    const std::string text = item.toStdString();
    const std::string name = text.substr(0, text.find('='));
    going.insert(name);
    const auto given = given_.find(name);
    // The job's own cookie, as given, is nothing the page changed.
    if (given == given_.end() || name + "=" + given->second != text) add(text);
  }
  for (const auto& [name, value] : given_) {
    if (!going.contains(name) && cookies_->WasRemoved(name)) add(name + "=deleted");
  }
  return changed;
}

void PageRender::LoadingChanged(const QWebEngineLoadingInfo& info) {
  if (info.status() == QWebEngineLoadingInfo::LoadStartedStatus) {
    ++loadsUnderWay_;
    loaded_ = false;
    return;
  }
  loadsUnderWay_ = std::max(0, loadsUnderWay_ - 1);
  // A load that ended without a document of its own: stopped, or aborted (-3) because it was replaced by
  // another, became a download or went to a link for another program (mailto:, weixin://). The page shows
  // the document it had; once no other load is under way, that one has loaded.
  const bool noNewDocument =
      info.status() == QWebEngineLoadingInfo::LoadStoppedStatus ||
      (info.status() == QWebEngineLoadingInfo::LoadFailedStatus &&
       info.errorDomain() != QWebEngineLoadingInfo::HttpStatusCodeDomain && info.errorCode() == -3);
  if (noNewDocument) {
    if (!documentLoaded_ || loadsUnderWay_ > 0) return;
  } else if (info.status() == QWebEngineLoadingInfo::LoadFailedStatus) {
    const QStringList refused = RefusedHosts(page_);
    if (!refused.isEmpty()) {
      // The page was on its way to this machine or the user's network, by a redirect or its scripts.
      Finish(false,
             QStringLiteral("页面要去本机或内网的地址，已拒绝：") + refused.join(QStringLiteral("、")));
      return;
    }
    if (info.errorDomain() == QWebEngineLoadingInfo::HttpStatusCodeDomain) {
      // An error status with a page of its own: the page is used, as a fetched one would be.
      status_ = info.errorCode();
    } else if (info.errorDomain() != QWebEngineLoadingInfo::NoErrorDomain) {
      Finish(false, QStringLiteral("页面打不开：") + info.errorString());
      return;
    }
  } else if (info.status() == QWebEngineLoadingInfo::LoadSucceededStatus && status_ == 0) {
    status_ = 200;
  }
  loaded_ = true;
  documentLoaded_ = true;
  sinceLoad_.restart();
  // What the page shows once loaded is kept, in case its scripts never yield again.
  Snapshot(false);
  poll_.start(kPollMs);
}

void PageRender::Poll() {
  if (polling_ || settling_ || done_) return;
  polling_ = true;
  page_->runJavaScript(QString::fromLatin1(kActivityQuery), QWebEngineScript::MainWorld,
                       [this, guard = QPointer<PageRender>(this)](const QVariant& result) {
                         if (guard.isNull()) return;
                         polling_ = false;
                         if (done_ || settling_) return;
                         const QVariantList values = result.toList();
                         const bool counted = values.size() == 2;
                         const qint64 pending = counted ? values[0].toLongLong() : 0;
                         // A page whose world has no counter (an error page, a document that is not HTML)
                         // has only its requests and its load to go by.
                         qint64 idle = std::min(sinceRequest_.elapsed(), sinceLoad_.elapsed());
                         if (counted) idle = std::min(idle, static_cast<qint64>(values[1].toDouble()));
                         if (pending > 0) {
                           poll_.start(kPollMs);
                         } else if (loaded_ && idle >= job_.quietMs) {
                           Settle();
                         } else {
                           poll_.start(static_cast<int>(std::clamp<qint64>(job_.quietMs - idle, 5, kPollMs)));
                         }
                       });
}

void PageRender::Settle() {
  settling_ = true;
  poll_.stop();
  Snapshot(true);
}

void PageRender::DeadlineCame() {
  if (done_) return;
  deadlineHit_ = true;
  poll_.stop();
  settling_ = true;
  grace_.start(kHandOverMs);
  Snapshot(true);
}

void PageRender::Snapshot(bool final) {
  if (!final) {
    // What the page shows when it first has loaded, kept in case its scripts never yield again.
    if (loadedReader_ || loadedHtml_) return;
    loadedReader_ = std::make_unique<DocumentReader>(
        page_, ++reads_, [](const QString&) { return true; },
        [this](std::string_view utf8) {
          if (done_) return false;
          const std::string_view kept = Within(utf8, job_.maxBytes - loadingBytes_);
          loading_.emplace_back(kept);
          loadingBytes_ += kept.size();
          return kept.size() == utf8.size();
        },
        [this] { loadedHtml_ = std::exchange(loading_, {}); });
    loadedReader_->Start();
    return;
  }
  // The page's settled document, escaped into the answer's line as it is read: at the deadline, the reading
  // that settling started goes on.
  if (finalReader_) return;
  finalReader_ = std::make_unique<DocumentReader>(
      page_, ++reads_,
      [this](const QString& address) {
        if (done_) return false;
        // The page's scripts yield: what it showed at its load is no longer needed.
        if (loadedReader_) loadedReader_->Stop();
        loadedHtml_.reset();
        loading_ = {};
        loadingBytes_ = 0;
        if (deadlineHit_ && status_ == 0 && address == QLatin1String("about:blank")) {
          // Nothing of the site's arrived: an empty page would pass for a list with nothing in it.
          Finish(false, QStringLiteral("页面在期限内没有送达"));
          return false;
        }
        return true;
      },
      [this](std::string_view utf8) {
        if (done_) return false;
        const std::string_view kept = Within(utf8, job_.maxBytes - line_.HtmlBytes());
        line_.AppendHtml(kept);
        return kept.size() == utf8.size();
      },
      [this] { Finish(true); });
  finalReader_->Start();
}

void PageRender::Finish(bool document, QString error) {
  if (done_) return;
  done_ = true;
  poll_.stop();
  deadline_.stop();
  grace_.stop();
  if (document) {
    // The renderer that made the document is checked again: its start may not have been seen.
    const std::string outside = RendererOutsideSandbox(page_->renderProcessPid());
    if (!outside.empty()) {
      document = false;
      error = QString::fromStdString(outside);
    }
  }
  RenderAnswer answer;
  answer.status = status_;
  answer.deadlineHit = deadlineHit_;
  answer.engineBroke = engineBroke_;
  if (!document) {
    answer.error = error.toStdString();
    line_ = RenderAnswerLine(job_.id);
  }
  loadedHtml_.reset();
  loading_ = {};
  answer.cookies = ChangedCookies();
  emit finished(line_.Finish(answer));
}

}  // namespace qw::browser
