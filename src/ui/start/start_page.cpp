/*
 * Builds the start page's HTML from the schemes' health, the failing push channels and the newest
 * rows of the info table, and shows it in a QTextBrowser whose links the page handles itself. Load
 * collects the failing schemes from the health book, then, while holding the busy flag, reads the
 * articles and channels; StartPageHtml turns these into markup. Article links carry only an index,
 * and Load fills addresses_ in the same order as the rows, so Clicked can map "article:n" back to
 * the stored address. The loading_ flag stops a nested Load while the wait for the database runs
 * the window's events.
 */
#include "ui/start/start_page.h"

#include <QScrollBar>
#include <QTextBrowser>
#include <QTimer>
#include <QUrl>
#include <algorithm>
#include <ctime>

#include "health/health_book.h"
#include "push/push_channel.h"
#include "push/push_outbox.h"
#include "storage/database.h"
#include "storage/database_busy.h"
#include "storage/scheme_cache.h"
#include "ui/help/help_window.h"
#include "ui/main/gbk_text.h"
#include "ui/main/quick_start.h"

namespace qw::ui {
namespace {

// How often the page, waiting for a statement of the monitoring, tests the busy flag again.
constexpr std::int32_t kBusyPollMs = 50;

// Article n links here with n appended, so the page's HTML holds no article address, only its
// index into addresses_.
constexpr char kArticleLink[] = "article:";
// Opens the editor on scheme n, for its login to be made again.
constexpr char kLogInAgainLink[] = "relogin:";

QString Escaped(const QString& text) { return text.toHtmlEscaped(); }

// The push channels switched on whose last attempts failed; their errors name no secret.
std::vector<StartPageChannel> FailingChannels(Connection& main) {
  std::vector<StartPageChannel> failing;
  // A database without the push_channels table has no channels to report, so the list stays empty
  // and nothing is queried.
  if (!HasTable(main, "push_channels")) return failing;
  for (const PushChannel& channel : ReadPushChannels(main)) {
    if (!channel.enabled) continue;
    const ChannelHealth health = ReadChannelHealth(main, channel.id);
    // Only enabled channels with at least one failure are listed.
    if (health.failures == 0) continue;
    failing.push_back({FromGbk(channel.name), FromGbk(health.lastError), health.failures, health.waiting});
  }
  return failing;
}

}  // namespace

QString StartPageHtml(const std::vector<StartPageScheme>& failing,
                      const std::vector<StartPageArticle>& articles,
                      const std::vector<StartPageChannel>& failingChannels) {
  QString html = QStringLiteral(
      "<html><head><meta charset=\"utf-8\"><title>Quillwatch</title></head><body style=\"font-size:13px;\">");
  if (!failing.empty()) {
    html += QStringLiteral("<h3 style=\"color:#b3261e;\">需要注意的方案</h3><ul>");
    for (const StartPageScheme& s : failing) {
      // Page and user texts are joined, never put through arg(): a name holding "%1" stays as it is.
      html += QStringLiteral("<li><b>") + Escaped(s.name) + QStringLiteral(" [") + QString::number(s.id) +
              QStringLiteral("]</b>：") + Escaped(s.outcome);
      if (s.loginExpired) {
        html += QStringLiteral(" <a href=\"") + QLatin1String(kLogInAgainLink) + QString::number(s.id) +
                QStringLiteral("\">重新登录</a>");
      }
      QString detail;
      // The count is shown only from two failures on; after a single failure the detail holds just
      // the time and the pause.
      if (s.failures > 1) detail = QStringLiteral("连续失败 %1 次，").arg(s.failures);
      if (!s.lastCheck.isEmpty()) detail += QStringLiteral("上次检查 ") + Escaped(s.lastCheck);
      if (!s.pausedUntil.isEmpty()) {
        if (!detail.isEmpty()) detail += QStringLiteral("；");
        detail += QStringLiteral("站点要求暂停访问，") + Escaped(s.pausedUntil) + QStringLiteral(" 前跳过");
      }
      // The parentheses appear only when the detail has something in it.
      if (!detail.isEmpty())
        html += QStringLiteral("<span style=\"color:#5b6675;\">（") + detail + QStringLiteral("）</span>");
      html += QStringLiteral("</li>");
    }
    html += QStringLiteral("</ul>");
  }
  if (!failingChannels.empty()) {
    html += QStringLiteral("<h3 style=\"color:#b3261e;\">推送失败的渠道</h3><ul>");
    for (const StartPageChannel& c : failingChannels) {
      html += QStringLiteral("<li><b>") + Escaped(c.name) + QStringLiteral("</b>：") + Escaped(c.lastError) +
              QStringLiteral("<span style=\"color:#5b6675;\">（连续失败 ") + QString::number(c.failures) +
              QStringLiteral(" 次");
      // With nothing queued, the count of waiting messages is left out.
      if (c.waiting > 0)
        html += QStringLiteral("，") + QString::number(c.waiting) + QStringLiteral(" 条消息待发送");
      html += QStringLiteral("）</span></li>");
    }
    html += QStringLiteral("</ul>");
  }
  html += QStringLiteral("<h3>最新文章</h3>");
  if (articles.empty()) {
    html += QStringLiteral("<p>还没有采集到文章。在左侧勾选方案，按 <b>监控勾选</b> 开始监控。</p>");
  } else {
    html += QStringLiteral("<table cellspacing=\"0\" cellpadding=\"3\">");
    for (std::size_t n = 0; n < articles.size(); ++n) {
      const StartPageArticle& a = articles[n];
      // A single arg() call with four arguments fills each place once, so a title holding "%2" is
      // not replaced a second time.
      html += QStringLiteral(
                  "<tr><td><a href=\"%1\">%2</a></td><td style=\"color:#5b6675;\">%3</td>"
                  "<td style=\"color:#7a8594;\">%4</td></tr>")
                  .arg(QLatin1String(kArticleLink) + QString::number(n),
                       Escaped(a.title.isEmpty() ? QStringLiteral("（无标题）") : a.title), Escaped(a.site),
                       Escaped(a.time));
    }
    html += QStringLiteral("</table>");
  }
  html +=
      QStringLiteral(
          "<p style=\"color:#7a8594;\">鼠标停在左侧的方案上可查看它的状态。<a href=\"%1\">使用帮助</a></p>")
          .arg(HelpLink(HelpStart()));
  return html + QStringLiteral("</body></html>");
}

StartPage::StartPage(StartPageSource source, QWidget* parent)
    : source_(std::move(source)), browser_(new QTextBrowser(parent)) {
  browser_->setFrameShape(QFrame::NoFrame);
  browser_->document()->setDocumentMargin(16);
  // Links are the program's own: an article goes to the browser through the window's check, help to the help.
  browser_->setOpenLinks(false);
  // The connection's context is browser_, so the lambda is dropped together with the browser.
  QObject::connect(browser_, &QTextBrowser::anchorClicked, browser_,
                   [this](const QUrl& link) { Clicked(link); });
}

// The page deletes browser_ even though it has a parent; Qt then removes it from that parent's
// children.
StartPage::~StartPage() { delete browser_; }

QWidget* StartPage::Widget() { return browser_; }

// The page is built locally and has no address of its own.
QUrl StartPage::Url() const { return {}; }

void StartPage::Load(const QUrl&) {
  // Waiting for the database runs the window's events, which may ask for the page again.
  if (loading_) return;
  loading_ = true;
  std::vector<StartPageScheme> failing;
  const std::vector<int> ids = source_.schemes ? source_.schemes() : std::vector<int>{};
  // A single time is used for every scheme, so all pauses are judged against the same moment.
  const std::time_t now = std::time(nullptr);
  for (const int id : ids) {
    const SchemeHealth health = source_.health.Of(id);
    // A pause that has ended is no longer worth a line.
    const bool paused = PauseLasts(health, now);
    // A scheme with no failures is still listed while its pause lasts.
    if (health.failures == 0 && !paused) continue;
    failing.push_back({id, FromGbk(source_.cache.Get(id, kRuleName)), FromGbk(health.outcome),
                       FromGbk(health.lastCheck), paused ? FromGbk(health.pausedUntil) : QString(),
                       health.failures, LoginExpired(health)});
  }
  // stable_sort keeps the tree's order among equal counts: for A, B and C with 3, 1 and 3
  // failures, the page shows A, C, B.
  std::stable_sort(failing.begin(), failing.end(), [](const StartPageScheme& a, const StartPageScheme& b) {
    return a.failures > b.failures;
  });

  if (ids.empty()) {
    html_ = QuickStartPage(
        QStringLiteral("建好方案后，这里会列出出错的方案和最新采集的文章。点左上角的开关可以关闭本页。"));
    // With no schemes, no article link may still resolve to an address from an earlier page.
    addresses_.clear();
  } else {
    ResultTable rows;
    std::vector<StartPageChannel> channels;
    {
      BusyGuard guard(source_.busy, kBusyPollMs);
      if (!guard.held()) {
        // Asked inside the wait of a statement of the window's own, which holds the flag lower on this
        // stack: the page is made once that statement has ended.
        loading_ = false;
        // loading_ is reset first so that the retry is not refused; because the timer is parented
        // to browser_, it never fires after the browser is gone.
        QTimer::singleShot(kBusyPollMs, browser_, [this] { Load(QUrl()); });
        return;
      }
      // Returns the highest ids first, kStartPageArticles rows at most.
      rows = Query(source_.main, "select planname,title,url,addtime from info order by id desc limit " +
                                     std::to_string(kStartPageArticles));
      channels = FailingChannels(source_.main);
    }
    std::vector<StartPageArticle> articles;
    addresses_.clear();
    for (int r = 0; r < rows.RowCount(); ++r) {
      // Column 0 (planname) becomes the site, column 1 the title and column 3 the time; column 2,
      // the url, goes to addresses_ at the same index.
      articles.push_back({FromGbk(rows.Cell(r, 0)), FromGbk(rows.Cell(r, 1)), FromGbk(rows.Cell(r, 3))});
      addresses_.push_back(rows.Cell(r, 2));
    }
    html_ = StartPageHtml(failing, articles, channels);
  }
  // Made anew after every round: the reader keeps their place.
  const int at = browser_->verticalScrollBar()->value();
  browser_->setHtml(html_);
  browser_->verticalScrollBar()->setValue(at);
  loading_ = false;
}

void StartPage::Clicked(const QUrl& link) {
  const QString text = link.toString();
  // Help links are recognised before the program's own prefixes.
  if (const QString section = HelpSectionOf(text); !section.isEmpty()) {
    if (source_.openHelp) source_.openHelp(section);
    return;
  }
  if (text.startsWith(QLatin1String(kLogInAgainLink))) {
    bool ok = false;
    // sizeof counts the terminating NUL, so subtracting 1 skips exactly the prefix: "relogin:12"
    // gives "12".
    const int id = text.mid(static_cast<int>(sizeof kLogInAgainLink) - 1).toInt(&ok);
    if (ok && source_.logInAgain) source_.logInAgain(id);
    return;
  }
  if (!text.startsWith(QLatin1String(kArticleLink))) return;
  bool ok = false;
  const int n = text.mid(static_cast<int>(sizeof kArticleLink) - 1).toInt(&ok);
  // An index that does not parse or lies outside addresses_ is ignored, so a click on a page out
  // of step with addresses_ opens nothing.
  if (!ok || n < 0 || n >= static_cast<int>(addresses_.size())) return;
  if (source_.openAddress) source_.openAddress(FromGbk(addresses_[static_cast<std::size_t>(n)]));
}

}  // namespace qw::ui
