// 登录获取 against a local members-only board: the login window (the real helper, driven by its test hook)
// fills COOKIE with what a fetch of the board sends, and 规则测试 then finds the list.

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QtTest>
#include <cstdlib>

#include "support/login_board_server.h"
#include "support/processes.h"
#include "ui/options/options_window.h"
#include "ui/options/scheme_editor.h"
#include "ui_harness.h"

using namespace qw;
using namespace qw::test;

namespace {

template <typename T>
T& Control(QWidget& window, const char* name) {
  T* control = window.findChild<T*>(QString::fromUtf8(name));
  if (control == nullptr) qFatal("no control %s", name);
  return *control;
}

}  // namespace

class LoginWindowTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() { ::setenv("QUILLWATCH_LOGIN_TEST_SCRIPT", LoginBoardServer::LoginScript(), 1); }

  void aLoginFillsCookieWithWhatTheBoardsFetchSends() {
    LoginBoardServer board;
    ProgramDir dir;
    dir.WriteSettings({"类别=<论坛>"});
    dir.CreateDatabase();
    std::unique_ptr<Harness> harness = StartedWindow(dir);
    ui::OptionsContext context{
        harness->Store(), dir.Database(), harness->Window().Settings(), harness->Window().Sql(), {}, {}};
    context.fetchLimits.totalTimeout = std::chrono::milliseconds(5000);
    context.render.loginHelperPath = QW_LOGIN_BIN;
    ui::OptionsWindow window(std::move(context), ui::OptionsWindow::kSchemeListTab);
    window.Editor().showRequested();
    auto& cookie = Control<QLineEdit>(window, "cookie框");
    Control<QLineEdit>(window, "编辑框_网址").setText(QString::fromStdString(board.BoardUrl()));
    Control<QLineEdit>(window, "采集前").setText(QStringLiteral("<ul id=\"threads\">"));
    Control<QLineEdit>(window, "采集后").setText(QStringLiteral("</ul>"));
    Control<QComboBox>(window, "正则框").setEditText(QStringLiteral(R"re(<a href="(.*?)">(.*?)</a>)re"));

    // Without the login the board refuses.
    window.Editor().TestRule();
    QCOMPARE(Control<QTreeWidget>(window, "测试列表框").topLevelItemCount(), 0);

    Control<QPushButton>(window, "登录获取").click();
    QTRY_VERIFY_WITH_TIMEOUT(!cookie.text().isEmpty(), 30000);
    // The board's session alone: not the login service's cookie of another host, nor one for another path.
    QCOMPARE(cookie.text(), QString::fromStdString(board.SessionCookie()));
    QTRY_VERIFY_WITH_TIMEOUT(ChildrenNamed("quillwatch-login").empty(), 5000);
    for (const ui::MessageRequest& m : harness->messages) QVERIFY(!m.text.contains(QStringLiteral("secret")));

    window.Editor().TestRule();
    auto& results = Control<QTreeWidget>(window, "测试列表框");
    QCOMPARE(results.topLevelItemCount(), 3);
    QCOMPARE(results.topLevelItem(0)->text(2), QStringLiteral("会员帖子3"));
  }

  // 重新登录 of the start page: the window opens with the scheme in the editor, 登录获取 beside its COOKIE.
  void theWindowCanOpenOnASchemesEditor() {
    ProgramDir dir;
    dir.WriteSettings({"类别=<论坛>"});
    dir.CreateDatabase();
    dir.Sql(
        "insert into rule(id, class, name, url, cookie, isdo, type) "
        "values(4, 1, '会员版', 'http://127.0.0.1:9/forum-2-1.html', 'sid=old', '1', '0');");
    std::unique_ptr<Harness> harness = StartedWindow(dir);
    ui::OptionsContext context{
        harness->Store(), dir.Database(), harness->Window().Settings(), harness->Window().Sql(), {}, {}};
    context.editScheme = 4;
    ui::OptionsWindow window(std::move(context), ui::OptionsWindow::kSchemeListTab);
    QCOMPARE(window.Tabs().currentIndex(), static_cast<int>(ui::OptionsWindow::kEditorTab));
    QCOMPARE(Control<QLineEdit>(window, "编辑框_站名").text(), QStringLiteral("会员版"));
    QCOMPARE(Control<QLineEdit>(window, "cookie框").text(), QStringLiteral("sid=old"));
    QVERIFY(Control<QPushButton>(window, "登录获取").isEnabled());
  }

  // An editor that closes while its login window is open ends the window's helper and every engine process.
  void aLoginWindowEndsWithItsEditor() {
    LoginBoardServer board;
    ::setenv("QUILLWATCH_LOGIN_TEST_SCRIPT", "false", 1);
    ProgramDir dir;
    dir.WriteSettings({"类别=<论坛>"});
    dir.CreateDatabase();
    std::unique_ptr<Harness> harness = StartedWindow(dir);
    ui::OptionsContext context{
        harness->Store(), dir.Database(), harness->Window().Settings(), harness->Window().Sql(), {}, {}};
    context.render.loginHelperPath = QW_LOGIN_BIN;
    auto window = std::make_unique<ui::OptionsWindow>(std::move(context), ui::OptionsWindow::kEditorTab);
    Control<QLineEdit>(*window, "编辑框_网址").setText(QString::fromStdString(board.BoardUrl()));
    Control<QPushButton>(*window, "登录获取").click();
    QTRY_VERIFY_WITH_TIMEOUT(!ChildrenNamed("quillwatch-login").empty(), 10000);
    window.reset();
    QVERIFY(ChildrenNamed("quillwatch-login").empty());
    ::setenv("QUILLWATCH_LOGIN_TEST_SCRIPT", LoginBoardServer::LoginScript(), 1);
  }
};

QTEST_MAIN(LoginWindowTest)
#include "login_window_test.moc"
