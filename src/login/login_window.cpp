#include "login/login_window.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <QWebEngineView>

#include "browser/cookie_mirror.h"
#include "browser/engine_sandbox.h"
#include "browser/network_guard.h"
#include "browser/private_profile.h"

namespace qw::login {
namespace {

// Links that open a window of their own (a QR-code login, a captcha) open in the one page instead.
class LoginPage final : public QWebEnginePage {
 public:
  using QWebEnginePage::QWebEnginePage;

 protected:
  QWebEnginePage* createWindow(WebWindowType) override { return this; }
};

QString Explanation(const QUrl& url) {
  return QStringLiteral(
             "请在下面的网页中登录（密码、验证码、扫码均可）。登录后点“完成”或关闭本窗口：将获取网站 %1 "
             "在访问 %2 时发送的 Cookie，填入方案的 COOKIE 框。其他网站的 Cookie "
             "不会获取，浏览的内容不会保存。")
      .arg(url.host(), url.toDisplayString());
}

}  // namespace

LoginWindow::LoginWindow(RenderJob job, QString testScript, QWidget* parent)
    : QWidget(parent),
      job_(std::move(job)),
      url_(QUrl::fromUserInput(QString::fromStdString(job_.url))),
      testScript_(std::move(testScript)) {
  setWindowTitle(QStringLiteral("登录获取 - %1").arg(url_.host()));
  setObjectName(QStringLiteral("登录窗口"));
  profile_ = browser::NewPrivateProfile(job_.ua, this);
  cookies_ = new browser::CookieMirror(profile_->cookieStore(), this);
  page_ = new LoginPage(profile_, this);
  // The same rules as a rendered page: the internet, and the scheme's own service on this machine or the LAN.
  browser::GuardPage(page_, url_);
  page_->settings()->setDefaultTextEncoding(job_.encoding.empty() ? QStringLiteral("UTF-8")
                                                                  : QString::fromStdString(job_.encoding));
  page_->settings()->setAttribute(QWebEngineSettings::PluginsEnabled, false);
  page_->settings()->setAttribute(QWebEngineSettings::PdfViewerEnabled, false);
  page_->settings()->setAttribute(QWebEngineSettings::HyperlinkAuditingEnabled, false);

  auto* explanation = new QLabel(Explanation(url_), this);
  explanation->setObjectName(QStringLiteral("说明"));
  explanation->setWordWrap(true);
  explanation->setTextFormat(Qt::PlainText);
  address_ = new QLineEdit(url_.toDisplayString(), this);
  address_->setObjectName(QStringLiteral("地址"));
  address_->setReadOnly(true);
  auto* done = new QPushButton(QStringLiteral("完成"), this);
  done->setObjectName(QStringLiteral("完成"));
  done->setDefault(true);
  view_ = new QWebEngineView(this);
  view_->setPage(page_);

  auto* top = new QHBoxLayout;
  top->addWidget(address_, 1);
  top->addWidget(done);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(explanation);
  layout->addLayout(top);
  layout->addWidget(view_, 1);
  resize(1000, 720);

  connect(done, &QPushButton::clicked, this, &LoginWindow::Finish);
  connect(page_, &QWebEnginePage::urlChanged, this,
          [this](const QUrl& url) { address_->setText(url.toDisplayString()); });
  connect(page_, &QWebEnginePage::loadFinished, this, &LoginWindow::LoadFinished);
  // A renderer outside the engine's sandbox shows nothing to log in to: the window ends with why.
  connect(page_, &QWebEnginePage::renderProcessPidChanged, this, [this](qint64 pid) {
    if (pid <= 0 || done_) return;
    const std::string outside = browser::RendererOutsideSandbox(pid);
    if (outside.empty()) return;
    done_ = true;
    page_->triggerAction(QWebEnginePage::Stop);
    view_->hide();
    RenderAnswer answer;
    answer.id = job_.id;
    answer.error = outside;
    emit finished(answer);
  });
  if (url_.isValid() && (url_.scheme() == QLatin1String("http") || url_.scheme() == QLatin1String("https"))) {
    page_->load(url_);
  }
}

LoginWindow::~LoginWindow() {
  // The page goes before its profile.
  delete view_;
  delete page_;
  delete profile_;
}

void LoginWindow::closeEvent(QCloseEvent* event) {
  Finish();
  event->accept();
}

void LoginWindow::LoadFinished(bool) {
  if (testScript_.isEmpty() || done_) return;
  page_->runJavaScript(testScript_, [this](const QVariant& result) {
    if (result.toBool()) Finish();
  });
}

void LoginWindow::Finish() {
  if (done_) return;
  done_ = true;
  RenderAnswer answer;
  answer.id = job_.id;
  answer.cookies = cookies_->GoingTo(url_.toString(QUrl::FullyEncoded).toStdString());
  emit finished(answer);
}

}  // namespace qw::login
