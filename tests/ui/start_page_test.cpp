// The mini homepage's own page: the quick start without schemes; otherwise the failing schemes with their
// reason, the push channels whose deliveries fail, then the 20 newest articles as links through the window's
// check; the user's own address in the web view instead; and the field that sets it.

#include <QDialog>
#include <QLineEdit>
#include <QPointer>
#include <QTextBrowser>
#include <QTextDocument>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

#include "storage/settings_file.h"
#include "ui/main/article_list.h"
#include "ui/main/mini_homepage.h"
#include "ui/main/status_box.h"
#include "ui/options/advanced_tab.h"
#include "ui/options/options_window.h"
#include "ui/start/start_page.h"
#include "ui_harness.h"

using namespace qw;
using namespace qw::test;

namespace {

// Two schemes under 论坛, 25 articles of B [5], the newest with an address that is no web address; A [3]
// failed its last checks in an earlier run.
void SchemesAndArticles(ProgramDir& dir, std::vector<std::string> settings = {}) {
  settings.push_back("类别=<论坛>");
  dir.WriteSettings(settings);
  dir.CreateDatabase();
  std::string sql =
      "insert into rule(id, class, name, url, isdo, type) values(3, 1, 'A', 'http://a.example/', '1', '0');"
      "insert into rule(id, class, name, url, isdo, type) values(5, 1, 'B', 'http://b.example/', '1', '0');"
      "create table scheme_state(id INTEGER PRIMARY KEY, last_check TEXT, outcome TEXT, failures INTEGER, "
      "last_new TEXT);"
      "insert into scheme_state values(3, '2026-12-9 8:0 0', '采集区域为空', 4, '');"
      "insert into scheme_state values(5, '2026-12-9 8:0 0', '无新文章', 0, '');";
  for (int id = 1; id <= 25; ++id) {
    const std::string url = id == 25 ? "javascript:alert(1)" : "http://b.example/t" + std::to_string(id);
    sql += "insert into info(id, planname, planid, title, url, other, addtime, issoucang) values(" +
           std::to_string(id) + ", 'B', 5, '帖子" + std::to_string(id) + "', '" + url +
           "', '', '2026-12-9 9:0 " + std::to_string(id) + "', 0);";
  }
  dir.Sql(sql);
}

ui::StartPage& Page(ui::MainWindow& window) {
  auto* page = dynamic_cast<ui::StartPage*>(window.Homepage().View());
  if (page == nullptr) qFatal("the homepage shows no start page");
  return *page;
}

QTextBrowser& Browser(ui::MainWindow& window) { return *qobject_cast<QTextBrowser*>(Page(window).Widget()); }

}  // namespace

class StartPageTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() { InstallQtPump(); }

  void withoutSchemesTheQuickStart() {
    ProgramDir dir;
    dir.CreateDatabase();
    auto harness = StartedWindow(dir);
    ui::MainWindow& window = harness->Window();
    QVERIFY(window.Homepage().ShowsStartPage());
    QCOMPARE(harness->views.created, 0);  // no web view, no helper
    QCOMPARE(Browser(window).documentTitle(), QStringLiteral("Quillwatch 快速上手"));
    QCOMPARE(Browser(window).objectName(), QStringLiteral("网页框"));
    QVERIFY(!Page(window).Html().contains(QStringLiteral("无法打开")));
  }

  void failingSchemesThenTheNewestArticles() {
    ProgramDir dir;
    SchemesAndArticles(dir);
    auto harness = StartedWindow(dir);
    ui::MainWindow& window = harness->Window();
    const QString text = Browser(window).toPlainText();
    const int failing = text.indexOf(QStringLiteral("需要注意的方案"));
    const int newest = text.indexOf(QStringLiteral("最新文章"));
    QVERIFY2(failing >= 0 && failing < newest, qPrintable(text));
    QVERIFY(text.contains(QStringLiteral("A [3]：采集区域为空（连续失败 4 次，上次检查 2026-12-9 8:0 0）")));
    QVERIFY(!text.contains(QStringLiteral("B [5]")));
    // The 20 newest, newest first.
    QVERIFY(text.indexOf(QStringLiteral("帖子25")) < text.indexOf(QStringLiteral("帖子24")));
    QVERIFY(text.contains(QStringLiteral("帖子6")));
    QVERIFY(!text.contains(QStringLiteral("帖子5\n")));  // each cell on a line of its own
    QCOMPARE(Page(window).Html().count(QStringLiteral("href=\"article:")), 20);

    // Links go through the window's check: a web address to the browser, anything else refused with a line.
    emit Browser(window).anchorClicked(QUrl(QStringLiteral("article:1")));
    QCOMPARE(harness->opened.size(), std::size_t{1});
    QCOMPARE(harness->opened[0].toString(), QStringLiteral("http://b.example/t24"));
    emit Browser(window).anchorClicked(QUrl(QStringLiteral("article:0")));
    QCOMPARE(harness->opened.size(), std::size_t{1});
    QVERIFY(harness->StatusText().contains(QStringLiteral("只在浏览器中打开 http 和 https 网址")));
    emit Browser(window).anchorClicked(QUrl(QStringLiteral("article:99")));
    emit Browser(window).anchorClicked(QUrl(QStringLiteral("http://elsewhere.example/")));
    QCOMPARE(harness->opened.size(), std::size_t{1});
    // Its help link opens the program's own help.
    emit Browser(window).anchorClicked(QUrl(QStringLiteral("help:start")));
    QVERIFY(window.findChild<QDialog*>(QStringLiteral("使用帮助")) != nullptr);
  }

  // A scheme whose login expired offers 重新登录, which opens the editor on it; other failures do not.
  void anExpiredLoginOffersToLogInAgain() {
    ProgramDir dir;
    SchemesAndArticles(dir);
    dir.Sql("insert or replace into scheme_state values(5, '2026-12-9 8:0 0', '可能需要重新登录', 1, '');");
    auto harness = StartedWindow(dir);
    ui::MainWindow& window = harness->Window();
    const QString text = Browser(window).toPlainText();
    QVERIFY2(text.contains(QStringLiteral("B [5]：可能需要重新登录 重新登录")), qPrintable(text));
    QCOMPARE(Page(window).Html().count(QStringLiteral("href=\"relogin:")), 1);
    QVERIFY(Page(window).Html().contains(QStringLiteral("href=\"relogin:5\"")));
    emit Browser(window).anchorClicked(QUrl(QStringLiteral("relogin:5")));
    QCOMPARE(harness->optionsTabs, std::vector<int>{ui::OptionsWindow::kEditorTab});
  }

  // A channel switched on whose deliveries fail shows with the service's answer; one that delivers, or one
  // switched off, does not.
  void failingChannelsAfterTheFailingSchemes() {
    ProgramDir dir;
    SchemesAndArticles(dir);
    dir.Sql(
        "create table push_channels(id INTEGER PRIMARY KEY, kind TEXT, name TEXT, config TEXT, enabled "
        "INTEGER, watched_only INTEGER);"
        "create table push_health(channel INTEGER PRIMARY KEY, last_delivery TEXT, last_error TEXT, failures "
        "INTEGER);"
        "create table push_outbox(id INTEGER PRIMARY KEY, channel INTEGER, created INTEGER, attempts "
        "INTEGER, next_try INTEGER, message TEXT);"
        "insert into push_channels values(1, 'ntfy', '手机 <ntfy>', '{\"url\":\"http://127.0.0.1:9/t\"}', 1, "
        "0);"
        "insert into push_channels values(2, 'webhook', '脚本', '{\"url\":\"http://127.0.0.1:9/h\"}', 1, 0);"
        "insert into push_channels values(3, 'webhook', '停用', '{\"url\":\"http://127.0.0.1:9/s\"}', 0, 0);"
        "insert into push_health values(1, '', 'HTTP 500：服务暂停', 3);"
        "insert into push_health values(2, '2026-12-9 9:0 0', '', 0);"
        "insert into push_health values(3, '', 'HTTP 404', 2);");
    auto harness = StartedWindow(dir);
    const QString text = Browser(harness->Window()).toPlainText();
    const int schemes = text.indexOf(QStringLiteral("需要注意的方案"));
    const int channels = text.indexOf(QStringLiteral("推送失败的渠道"));
    QVERIFY2(schemes >= 0 && schemes < channels && channels < text.indexOf(QStringLiteral("最新文章")),
             qPrintable(text));
    QVERIFY2(text.contains(QStringLiteral("手机 <ntfy>：HTTP 500：服务暂停（连续失败 3 次）")),
             qPrintable(text));
    QVERIFY(!text.contains(QStringLiteral("脚本")));
    QVERIFY(!text.contains(QStringLiteral("停用")));
  }

  void textsArePlacedAsTheyAre() {
    // Names and titles holding what arg() would take for places of its own.
    const QString html =
        ui::StartPageHtml({{3, QStringLiteral("%1%2 <论坛>"), QStringLiteral("采集区域为空"),
                            QStringLiteral("%3"), QString(), 4}},
                          {{QStringLiteral("%4 站"), QStringLiteral("%1 标题"), QStringLiteral("%5")}});
    QTextDocument page;
    page.setHtml(html);
    const QString text = page.toPlainText();
    QVERIFY2(text.contains(QStringLiteral("%1%2 <论坛> [3]：采集区域为空（连续失败 4 次，上次检查 %3）")),
             qPrintable(text));
    QVERIFY2(text.contains(QStringLiteral("%1 标题\n%4 站\n%5")), qPrintable(text));
    QVERIFY(html.contains(QStringLiteral("href=\"article:0\"")));
  }

  // What the page rests on while it waits for the connection is released only after the wait: switched
  // off by the user, or closed by a view of the article list chosen meanwhile.
  void closedWhileItWaitsForTheDatabase_data() {
    QTest::addColumn<QString>("button");
    QTest::newRow("迷你首页 switch") << QStringLiteral("迷你首页");
    QTest::newRow("全部文章") << QStringLiteral("全部文章按钮");
  }

  void closedWhileItWaitsForTheDatabase() {
    QFETCH(QString, button);
    ProgramDir dir;
    SchemesAndArticles(dir);
    auto harness = StartedWindow(dir);
    QVERIFY(harness->Show());
    ui::MainWindow& window = harness->Window();
    QPointer<QWidget> page = Page(window).Widget();
    QVERIFY(page->isVisible());
    HeldConnection held(harness->Store().busy);
    bool aliveInside = false;
    bool hiddenInside = false;
    QTimer::singleShot(50, &window,
                       [&] { QTest::mouseClick(window.findChild<QWidget*>(button), Qt::LeftButton); });
    // Inside the click's own wait, when it has one.
    QTimer::singleShot(150, &window, [&] {
      aliveInside = !page.isNull();
      hiddenInside = aliveInside && !page->isVisible();
      held.Release();
    });
    // Made anew, as after a round: it waits for the connection.
    window.Homepage().RefreshStartPage();
    QVERIFY(aliveInside);
    QVERIFY(hiddenInside);
    QVERIFY(!window.Homepage().IsOpen());
    QVERIFY(window.Homepage().View() == nullptr);
    QTRY_VERIFY(page.isNull());
    if (button == QStringLiteral("全部文章按钮")) QCOMPARE(window.Articles().topLevelItemCount(), 25);
  }

  void theUsersOwnAddress_data() {
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("loaded");
    QTest::newRow("web address") << "http://news.example/today"
                                 << "http://news.example/today";
    QTest::newRow("without scheme") << "news.example"
                                    << "http://news.example";
    QTest::newRow("no web address") << "file:///etc/passwd"
                                    << "";
    QTest::newRow("none") << ""
                          << "";
  }

  void theUsersOwnAddress() {
    QFETCH(QString, address);
    QFETCH(QString, loaded);
    ProgramDir dir;
    SchemesAndArticles(dir, {"主页=" + address.toStdString()});
    auto harness = StartedWindow(dir);
    ui::MainWindow& window = harness->Window();
    QCOMPARE(window.Homepage().ShowsStartPage(), loaded.isEmpty());
    if (loaded.isEmpty()) {
      QCOMPARE(harness->views.created, 0);
      return;
    }
    QCOMPARE(harness->views.loads.size(), std::size_t{1});
    QCOMPARE(harness->views.loads[0].toString(), loaded);
    // Off and on: asked anew.
    window.Homepage().Switch()->click();
    window.Homepage().Switch()->click();
    QCOMPARE(harness->views.loads.size(), std::size_t{2});
  }

  void theFieldThatSetsIt() {
    ProgramDir dir;
    dir.CreateDatabase();
    auto harness = StartedWindow(dir);
    ui::MainWindow& window = harness->Window();
    ui::AdvancedTab tab(window.Settings(), window.Sql());
    QCOMPARE(tab.HomepageBox().text(), QString());
    const SettingsFile settings(dir.Settings());
    tab.HomepageBox().setText(QStringLiteral("javascript:alert(1)"));
    tab.SaveHomepage();
    QVERIFY(harness->messages.back().text.startsWith(QStringLiteral("主页地址无效")));
    QCOMPARE(settings.ReadSetting(HomepageKey()), std::string());
    tab.HomepageBox().setText(QStringLiteral(" http://news.example/ "));
    tab.SaveHomepage();
    QCOMPARE(harness->messages.back().caption, QStringLiteral("　保存成功！"));
    QCOMPARE(settings.ReadSetting(HomepageKey()), std::string("http://news.example/"));
    // The next opening of the homepage shows it.
    window.Homepage().Switch()->click();
    window.Homepage().Switch()->click();
    QVERIFY(!window.Homepage().ShowsStartPage());
    QCOMPARE(harness->views.loads.back().toString(), QStringLiteral("http://news.example/"));
    ui::AdvancedTab reopened(window.Settings(), window.Sql());
    QCOMPARE(reopened.HomepageBox().text(), QStringLiteral("http://news.example/"));
    reopened.HomepageBox().clear();
    reopened.SaveHomepage();
    QCOMPARE(settings.ReadSetting(HomepageKey()), std::string());
  }
};

QTEST_MAIN(StartPageTest)
#include "start_page_test.moc"
